#include "mlbc.h"

void TMlbc::SetFileName(const std::string& value) {
    if (!value.empty())
        engine_.LoadFromFile(value); // a failed load keeps the table as it was
    fileName_ = value;
}

bool TMlbc::Save() {
    if (fileName_.empty())
        return false;
    return engine_.SaveToFile(fileName_);
}
