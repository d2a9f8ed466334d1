#pragma once

// The other side of InstanceService: asks the program running in this session to do something.

#include <QVariantList>

#include <string>

namespace kelvo::dbus {

class InstanceClient
{
public:
    enum class Outcome {
        done,
        notRunning, // the bus is there, the name has no owner
        noBus,
        failed, // the owner did not answer, or refused
    };

    struct Result
    {
        Outcome outcome;
        // For failed: what went wrong, as the bus put it.
        std::string error;
    };

    static Result toggle();
    // Passes on the activation token this program was started with, if any.
    static Result showCurrentSurface(const std::string& activationToken);

private:
    static Result call(const char* method, const QVariantList& arguments = {});
};

} // namespace kelvo::dbus
