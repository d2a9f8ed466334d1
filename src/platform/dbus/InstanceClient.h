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
        // For done: the answer's first string, where it has one.
        std::string value;
    };

    static Result toggle();
    // Passes on the activation token this program was started with, if any.
    static Result showCurrentSurface(const std::string& activationToken);
    // The running program's state as its JSON text, from a program of this same user only.
    static Result snapshot();

private:
    static Result call(const char* interface, const char* method, const QVariantList& arguments = {});
};

} // namespace kelvo::dbus
