#pragma once

#include <QString>

// What the probe module, built for the module loader's tests, provides.
class ProbeGreeter {
public:
    static constexpr char kInterfaceId[] = "veltrona.test.greeter/1";
    virtual ~ProbeGreeter() = default;
    virtual QString greet(const QString& name) const = 0;
};
