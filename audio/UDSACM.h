#pragma once
// The audio compression manager: an in-process stand-in for the platform's
// codec manager, offering its eight operations with their contracts to the
// format negotiation and the conversion stages. No call names a driver: the
// manager asks the installed drivers (audio/acm/Drivers.cpp) in turn.
//
// Results are 0 on success and one of the MMRESULT-like codes below
// otherwise. Format records are the standard wave format record in memory
// (18 bytes, then cbSize extra bytes).

#include <cstdint>

// Result codes.
constexpr uint32_t MMSYSERR_NOERROR = 0;
constexpr uint32_t MMSYSERR_INVALHANDLE = 5;
constexpr uint32_t MMSYSERR_INVALFLAG = 10;
constexpr uint32_t MMSYSERR_INVALPARAM = 11;
constexpr uint32_t ACMERR_NOTPOSSIBLE = 512;
constexpr uint32_t ACMERR_UNPREPARED = 514;

// acmMetrics: the largest format record of any installed codec.
constexpr uint32_t ACM_METRIC_MAX_SIZE_FORMAT = 50;

// acmFormatSuggest restrictions: one per template field that must be kept.
constexpr uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x10000;
constexpr uint32_t ACM_FORMATSUGGESTF_NCHANNELS = 0x20000;
constexpr uint32_t ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x40000;
constexpr uint32_t ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x80000;

// acmStreamOpen
constexpr uint32_t ACM_STREAMOPENF_NONREALTIME = 0x4;
// acmStreamSize
constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x0;      // destination bytes for a source length
constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x1; // source bytes for a destination length
// acmStreamConvert
constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x4;
// The end of the data: the source (possibly empty) is converted without
// block alignment and the codec releases what it still holds. Repeat while
// it produces bytes.
constexpr uint32_t ACM_STREAMCONVERTF_END = 0x20;
// Header status
constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x10000;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x20000;

struct ACMStream;
using HACMSTREAM = ACMStream*;

// The stream header: one source and one destination buffer, the lengths
// used by the last conversion, and the preparation state.
struct ACMSTREAMHEADER {
    uint32_t cbStruct = sizeof(ACMSTREAMHEADER);
    uint32_t fdwStatus = 0;
    uintptr_t dwUser = 0;
    uint8_t* pbSrc = nullptr;
    uint32_t cbSrcLength = 0;
    uint32_t cbSrcLengthUsed = 0;
    uintptr_t dwSrcUser = 0;
    uint8_t* pbDst = nullptr;
    uint32_t cbDstLength = 0;
    uint32_t cbDstLengthUsed = 0;
    uintptr_t dwDstUser = 0;
    uintptr_t dwReservedDriver[10] = {};
};

// No object is needed for the one metric offered; `value` receives it.
uint32_t acmMetrics(void* object, uint32_t metric, void* value);

// Completes the destination record (pre-filled with the template's values)
// for the source; 0 when a driver wrote a complete record of at most
// destinationSize bytes honouring every restricted field.
uint32_t acmFormatSuggest(void* driver, const void* source, void* destination, uint32_t destinationSize,
                          uint32_t flags);

uint32_t acmStreamOpen(HACMSTREAM* stream, void* driver, const void* source, const void* destination,
                       const void* filter, uintptr_t callback, uintptr_t instance, uint32_t flags);
uint32_t acmStreamSize(HACMSTREAM stream, uint32_t input, uint32_t* output, uint32_t flags);
uint32_t acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags);
uint32_t acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags);
uint32_t acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, uint32_t flags);
uint32_t acmStreamClose(HACMSTREAM stream, uint32_t flags);

// Stateless helpers over the manager.
class HDSACM {
public:
    // The largest wave format record (18 + cbSize) of any installed codec;
    // raises the library exception when the manager reports an error.
    static uint32_t MaxFormatSize();
};
