#pragma once
// The road of a parlora-convert run. The program's negotiation only walks
// its own ladder of rates, so a recording of another rate (16000 or 48000 Hz,
// the usual rates of sound servers and phones) reaches no codec. The tool
// then resamples first, through the PCM driver, to the nearest rate that the
// codec takes, and lets the negotiation go on from there as it would for a
// recording of that rate.

#include "audio/UDSWaveFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Lets the codec manager resample between any two rates (the any-rate PCM
// driver, installed behind the others). Call once before the first road.
void InstallResampling();

// The rate to resample a PCM input of `input` to before the codec stage,
// or nothing when the negotiation reaches the target without it (or when
// no rate would help).
std::optional<uint32_t> ResampleRateFor(TDSWaveFormat& input, const TDSWaveFormat& target);

// The first step of the road for the file `input`: PCM at the rate above,
// the input's channels and sample size kept. Nothing when the road needs no
// such step or the input cannot be read (the conversion then reports it).
std::unique_ptr<TDSWaveFormat> ResampleStepFor(const std::string& input, const TDSWaveFormat& target);
