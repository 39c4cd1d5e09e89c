#pragma once
// The kind of every format object that an audio stream reports.

#include "audio/UDSPersistent.h"

#include <memory>

class TDSFormat : public TDSPersistent {
public:
    // The clone of a format is a format.
    std::unique_ptr<TDSFormat> CloneFormat() const;
};
