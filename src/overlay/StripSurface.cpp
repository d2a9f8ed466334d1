#include "overlay/StripSurface.h"
