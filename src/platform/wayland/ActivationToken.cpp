/*
 * Asks the compositor for an activation token over a private connection, blocking the calling
 * thread meanwhile. A registry round trip binds the global into a Request on the stack, and the
 * token listener fills that same Request while awaitToken dispatches events. The connection and
 * its objects are gone before the result is returned, and an empty optional stands for failure at
 * whichever step.
 */
#include "platform/wayland/ActivationToken.h"

#include "xdg-activation-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kelvo::wayland {

namespace {

constexpr auto kAnswerWithin = std::chrono::seconds(1);

struct Request
{
    xdg_activation_v1* activation = nullptr;
    std::optional<std::string> token;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* request = static_cast<Request*>(data);
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !request->activation)
        request->activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

void done(void* data, xdg_activation_token_v1*, const char* token)
{
    static_cast<Request*>(data)->token = std::string(token);
}

const wl_registry_listener registryListener = {&global, &globalRemove};
const xdg_activation_token_v1_listener tokenListener = {&done};

// Dispatches until the token came, the deadline passed or the connection failed.
void awaitToken(wl_display* display, const Request& request)
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
    while (!request.token) {
        // The flush sends the commit; without it the compositor would have nothing to answer.
        if (wl_display_dispatch_pending(display) < 0 || wl_display_flush(display) < 0)
            return;
        if (request.token)
            return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast truncates, so less than a millisecond left counts as 0 and ends the wait.
        if (left.count() <= 0)
            return;
        // Non-zero means events are queued already: they must be dispatched before the socket may
        // be read.
        if (wl_display_prepare_read(display) != 0)
            continue;
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&readable, 1, int(left.count())) <= 0) {
            // A prepared read has to end in a read or a cancel, on timeout too.
            wl_display_cancel_read(display);
            return;
        }
        if (wl_display_read_events(display) < 0)
            return;
    }
}

} // namespace

std::optional<std::string> requestActivationToken(const std::string& appId)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // With the variable unset, wl_display_connect would fall back to a default socket name.
    if (!name || !*name)
        return std::nullopt;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return std::nullopt;
    Request request;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &request);
    if (wl_display_roundtrip(display) >= 0 && request.activation) {
        xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(request.activation);
        xdg_activation_token_v1_add_listener(token, &tokenListener, &request);
        xdg_activation_token_v1_set_app_id(token, appId.c_str());
        xdg_activation_token_v1_commit(token);
        awaitToken(display, request);
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(request.activation);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return request.token;
}

} // namespace kelvo::wayland
