/*
 * Adds up named counters in a map and uploads a copy of them at intervals. Callers raise counts
 * through the shared instance; the per-frame Update decides when a copy goes out and hands it to a
 * routine, which awaits the answer and settles it against the live map. The mutex covers the map
 * alone and is not held while a request is awaited.
 */
#include "client/net/MetricsSyncCtr.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/KeptComponent.h"
#include "engine/foundation/QVLogger.h"
#include "platform/net/HttpClient.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {
KeptComponent<MetricsSyncCtr>& Kept() {
    static KeptComponent<MetricsSyncCtr> kept("MetricsSyncCtr");
    return kept;
}
} // namespace

MetricsSyncCtr* MetricsSyncCtr::Instance() {
    return Kept().Get();
}

void MetricsSyncCtr::ResetInstance() {
    Kept().Reset();
}

void MetricsSyncCtr::InsertMetricsUpdate(const std::string& metricName, int incrementalValue) {
    std::lock_guard<std::mutex> guard(mUserDataMetricLock);
    mUserDataMetrics[metricName] += incrementalValue;
}

void MetricsSyncCtr::ResetMetrics() {
    std::lock_guard<std::mutex> guard(mUserDataMetricLock);
    mUserDataMetrics.clear();
}

std::map<std::string, int> MetricsSyncCtr::Metrics() const {
    std::lock_guard<std::mutex> guard(mUserDataMetricLock);
    return mUserDataMetrics;
}

// The timer keeps growing while the map is empty or an upload runs. After 40 quiet seconds the
// first new count therefore goes out on the next frame, without another 15 s wait.
void MetricsSyncCtr::Update() {
    std::map<std::string, int> snapshot;
    bool due = false;
    if (mTimer >= mIterationInSec && !mUploading) {
        std::lock_guard<std::mutex> guard(mUserDataMetricLock);
        if (!mUserDataMetrics.empty()) {
            snapshot = mUserDataMetrics;
            due = true;
        }
    }
    if (!due) {
        mTimer += static_cast<float>(GetRuntime().Clock().DeltaTime());
        return;
    }
    mTimer = 0;
    std::string text;
    for (const auto& [name, count] : snapshot)
        text += "Key = " + name + ", Value = " + std::to_string(count) + ";";
    QVLogger::Info("Syncing metrics to server: " + text, "DEFAULT");
    // Raised before the routine starts, so no later frame can start a second upload beside it.
    mUploading = true;
    StartRoutine(SyncMetricsWithServer(std::move(snapshot)));
}

Platform::Routine MetricsSyncCtr::SyncMetricsWithServer(std::map<std::string, int> userDataMetrics) {
    nlohmann::ordered_json metrics = nlohmann::ordered_json::object();
    for (const auto& [name, count] : userDataMetrics)
        metrics[name] = count;
    auto request = HTTPRequestGenerator::GenerateMetricsSyncRequest(metrics.dump());
    // The uploader waits for its own answer, but no player does: the loading dialog's abort spares it.
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request, HTTPRequestDoll::Waiter::Nobody);
    const HTTPValidateResult result = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    if (result.IsValid()) {
        QVLogger::Info("Successfully update the metrics to server");
        std::lock_guard<std::mutex> guard(mUserDataMetricLock);
        for (const auto& [name, sent] : userDataMetrics) {
            const auto it = mUserDataMetrics.find(name);
            if (it == mUserDataMetrics.end())
                continue;
            // With 3 sent and 2 more counted during the upload, the live 5 drops to 2, which the
            // next upload carries. An entry that reaches zero is erased, so an empty map means
            // nothing to send.
            it->second -= sent;
            if (it->second <= 0)
                mUserDataMetrics.erase(it);
        }
    } else {
        QVLogger::Error(
            "Failed to update metrics to server. The update would be retried in the next iteration");
    }
    // Lowered after success and failure alike; without this no further upload would start.
    mUploading = false;
}

} // namespace PalaceClient
