/*
 * Builds the library's exceptions and the helper that throws an EDSError carrying the message.
 */
#include "audio/UDSObject.h"

EDSError::EDSError(const std::string& message) : std::runtime_error(message) {}

EDSAssignError::EDSAssignError() : EDSError() {}

void RaiseDSError(const std::string& message) { throw EDSError(message); }
