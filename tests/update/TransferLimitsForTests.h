#pragma once
// The limits of the tests' transfers. The local server answers on the main
// thread of the test process, which a busy machine may leave without a
// processor for seconds: a transfer that a test expects to succeed, or to
// fail for another reason than time, has no time limit that such a pause can
// reach before the server answers. Only where nothing but a time limit can
// end the transfer (a server that stalls, or drips) is the limit short.

#include "support/TestSupport.h"
#include "update/CurlEasy.h"

namespace updatetest {

// Limits that only a hang reaches: the connection, a server that sends
// nothing more, and the whole transfer each have longer than a test waits
// for anything, so that a hang fails the test's own wait.
inline TransferLimits PatientLimits()
{
    constexpr int kMs = 2 * testsupport::kHangMs;
    TransferLimits limits;
    limits.connectTimeoutMs = kMs;
    limits.lowSpeedSeconds = kMs / 1000;
    limits.lowSpeedBytes = 1;
    limits.deadline = {kMs, 0};
    limits.downloadDeadline = {kMs, 64 * 1024};
    return limits;
}

// For a server that stalls, where a time-out is the only way the transfer
// can end: one second below 1000 bytes a second gives it up (kTimedOut).
inline TransferLimits QuickOnAStall()
{
    TransferLimits limits = PatientLimits();
    limits.lowSpeedSeconds = 1;
    limits.lowSpeedBytes = 1000;
    return limits;
}

} // namespace updatetest
