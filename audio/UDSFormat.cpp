/*
 * Clones the object and hands the copy back typed as a format, raising when it is not one.
 */
#include "audio/UDSFormat.h"

#include "audio/UDSObject.h"

std::unique_ptr<TDSFormat> TDSFormat::CloneFormat() const {
    std::unique_ptr<TDSPersistent> copy = Clone();
    auto* format = dynamic_cast<TDSFormat*>(copy.get());
    if (format == nullptr)
        RaiseDSError();
    copy.release();
    return std::unique_ptr<TDSFormat>(format);
}
