/*
 * Implements copying by double dispatch: Assign hands the job to the source's AssignTo, which
 * raises by default, and Clone assigns into a CreateEmpty instance.
 */
#include "audio/UDSPersistent.h"

#include "audio/UDSObject.h"

void TDSPersistent::Assign(const TDSPersistent* source) {
    if (source == nullptr)
        throw EDSAssignError();
    source->AssignTo(this);
}

void TDSPersistent::AssignTo(TDSPersistent*) const { throw EDSAssignError(); }

std::unique_ptr<TDSPersistent> TDSPersistent::Clone() const {
    std::unique_ptr<TDSPersistent> copy = CreateEmpty();
    copy->Assign(this);
    return copy;
}
