#pragma once
// Codec code is built for the baseline instruction set (SSE). When code
// elsewhere in the process (seen with the GUI toolkit's libraries loaded)
// has left the upper halves of the AVX registers dirty, every SSE
// instruction pays a transition penalty: the TrueSpeech encoder ran 40 %
// slower inside the program than in the command-line tool. Clearing the
// upper state before a conversion removes the penalty; on processors
// without AVX there is nothing to clear.

namespace acm {

inline void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        __asm__ volatile("vzeroupper");
#endif
}

} // namespace acm
