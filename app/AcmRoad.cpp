#include "app/CompressionJob.h"

// Placeholder until the wave stream factory lands.
bool ConvertWithCodecManager(int, const QString&, const QString&) { return false; }
