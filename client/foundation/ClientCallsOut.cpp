/*
 * Keeps one process-wide pointer to the object that takes outgoing calls; CallsOut tests it afresh
 * on each lookup, so an install or a null shows at the next call.
 */
#include "client/foundation/ClientCallsOut.h"

namespace PalaceClient {

namespace {
RecordingCallsOut& Fallback() {
    static RecordingCallsOut standIn;
    return standIn;
}
IClientCallsOut*& Installed() {
    static IClientCallsOut* callsOut = nullptr;
    return callsOut;
}
} // namespace

IClientCallsOut& CallsOut() {
    return Installed() ? *Installed() : Fallback();
}

void InstallCallsOut(IClientCallsOut* callsOut) {
    Installed() = callsOut;
}

} // namespace PalaceClient
