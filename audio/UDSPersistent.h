#pragma once
// Root of the audio library's value classes (wave formats, facts, stream
// formats): objects that copy their state from one another.

#include <memory>

class TDSPersistent {
public:
    TDSPersistent() = default;
    virtual ~TDSPersistent() = default;
    TDSPersistent(const TDSPersistent&) = delete;
    TDSPersistent& operator=(const TDSPersistent&) = delete;

    // Copies the state of source. A class that does not know the kind of
    // source hands the job to source->AssignTo(this).
    virtual void Assign(const TDSPersistent* source);
    // A new default instance of this object's own class.
    virtual std::unique_ptr<TDSPersistent> CreateEmpty() const = 0;
    // CreateEmpty, then Assign this object to it; the caller owns the clone.
    virtual std::unique_ptr<TDSPersistent> Clone() const;

    // Copies this object's state into destination; raises EDSAssignError
    // when it does not know the kind of destination.
    virtual void AssignTo(TDSPersistent* destination) const;
};
