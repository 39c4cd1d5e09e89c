#pragma once
// Format negotiation through the codec manager: how audio of one wave format
// becomes another. Given a complete source and a target that may be only a
// template (say, nothing but format tag 49), it builds the conversion chain:
// the formats through which the data passes, one codec conversion per step,
// the last being the complete target format.
//
// Conversions between two compressed formats always go through PCM. When a
// codec does not take the source's PCM format as it is, a fixed walk over
// nearby PCM formats (channels, then sample size, then rate; upwards first,
// then downwards) finds one that it takes.
//
// Results are new descriptors or lists owned by the caller; nothing means no
// way was found. Misuse raises the library exception with the operation's
// name as message (for example "_Suggest").

#include "audio/UDSWaveFormat.h"

#include <memory>

class HDSACMFormat {
public:
    HDSACMFormat() = delete;

    using Format = std::unique_ptr<TDSWaveFormat>;

    // The codec manager's suggestion for the template's known fields.
    static Format AcmSuggest(TDSWaveFormat& source, const TDSWaveFormat& templ);
    // AcmSuggest for a template that is partial or complete PCM.
    static Format Suggest(TDSWaveFormat& source, TDSWaveFormat& templ);
    // The PCM format that a compressed source decodes to.
    static Format SuggestPCM(TDSWaveFormat& source);
    // The PCM template's format when the codec decodes to it, else SuggestPCM.
    static Format MultiSuggestPCM(TDSWaveFormat& source, TDSWaveFormat& pcmTemplate);
    // The first PCM format of the walk from source from which the codec
    // suggests the target; a copy of that PCM candidate.
    static Format QueryPCM(TDSWaveFormat& target, TDSWaveFormat& pcmSource);

    // One step of the walk, in place; true when it changed something.
    static bool IncreaseChannels(TDSWaveFormat& format);
    static bool DecreaseChannels(TDSWaveFormat& format);
    static bool IncreaseBitsPerSample(TDSWaveFormat& format);
    static bool DecreaseBitsPerSample(TDSWaveFormat& format);
    static bool IncreaseFrequency(TDSWaveFormat& format);
    static bool DecreaseFrequency(TDSWaveFormat& format);
    static bool IncreasePCMFormat(TDSWaveFormat& format);
    static bool DecreasePCMFormat(TDSWaveFormat& format);

    // Appends a copy unless the last item equals the format.
    static void AddUnique(TDSWaveFormatList& list, TDSWaveFormat& format);

    // The formats after the source, in the order of conversion (empty when
    // the target is the source), or nothing when no chain exists.
    static std::unique_ptr<TDSWaveFormatList> BuildConversionChain(TDSWaveFormat& source, const TDSWaveFormat& target);
};
