#pragma once
// Environment variables changed for one test: the named ones are saved when
// it is made and put back (or unset again) when it goes.

#include <QByteArray>
#include <QList>

#include <initializer_list>

class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names)
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    ~ScopedEnvironment() {
        for (const Saved& s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};
