#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace PalaceClient {

// Counts how often the player enters the main screens and modes and uploads the counts every 15 s of
// frame time while there is anything to report. What an upload sent is taken off the live counters
// only when the server took it, so a failed upload loses nothing and counts made meanwhile stay.
class MetricsSyncCtr : public Platform::Component {
public:
    // Made on first use in the current runtime on a kept-alive object "MetricsSyncCtr"; null when
    // no runtime exists.
    static MetricsSyncCtr* Instance();
    static void ResetInstance();

    void InsertMetricsUpdate(const std::string& metricName, int incrementalValue);
    void ResetMetrics();
    std::map<std::string, int> Metrics() const;
    // Whether an upload is under way (only one is at a time: the take-off after a slow answer would
    // otherwise count an in-flight snapshot twice).
    bool Uploading() const { return mUploading; }

    void Update() override;

    float mTimer = 0;
    float mIterationInSec = 15;

private:
    Platform::Routine SyncMetricsWithServer(std::map<std::string, int> userDataMetrics);

    mutable std::mutex mUserDataMetricLock;
    std::map<std::string, int> mUserDataMetrics;
    bool mUploading = false;
};

} // namespace PalaceClient
