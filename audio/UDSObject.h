#pragma once
// Root of the audio library's non-value classes and the library's exception.

#include <stdexcept>
#include <string>

// The one exception type of the audio library. Misuse and broken invariants
// raise it, nearly always with an empty message; expected failures are
// reported as results (nothing, -1, false) instead.
class EDSError : public std::runtime_error {
public:
    explicit EDSError(const std::string& message = std::string());
};

// Raised when a persistent object is assigned from, or to, an object of a
// kind it does not know.
class EDSAssignError : public EDSError {
public:
    EDSAssignError();
};

[[noreturn]] void RaiseDSError(const std::string& message = std::string());

// Root of streams, stream factories and the multimedia file wrapper. These
// objects own resources, so they are neither copied nor moved.
class TDSObject {
public:
    TDSObject() = default;
    virtual ~TDSObject() = default;
    TDSObject(const TDSObject&) = delete;
    TDSObject& operator=(const TDSObject&) = delete;

    // The name of the object's own class; it appears in a few messages.
    virtual const char* ClassName() const { return "TDSObject"; }
};
