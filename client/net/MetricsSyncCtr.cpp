#include "client/net/MetricsSyncCtr.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {
struct Holder {
    Platform::Runtime* mRuntime = nullptr;
    std::weak_ptr<Platform::SceneObject> mObject;
    MetricsSyncCtr* mCtr = nullptr;
};
Holder& TheHolder() {
    static Holder holder;
    return holder;
}
} // namespace

MetricsSyncCtr* MetricsSyncCtr::Instance() {
    Holder& holder = TheHolder();
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime)
        return nullptr;
    if (runtime != holder.mRuntime || holder.mObject.expired() || !holder.mCtr) {
        Platform::SceneObject* object = runtime->CreateObject("MetricsSyncCtr");
        object->DontDestroyOnLoad();
        holder.mCtr = object->AddComponent<MetricsSyncCtr>();
        holder.mObject = object->Weak();
        holder.mRuntime = runtime;
    }
    return holder.mCtr;
}

void MetricsSyncCtr::ResetInstance() {
    TheHolder() = Holder();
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
    mUploading = true;
    StartRoutine(SyncMetricsWithServer(std::move(snapshot)));
}

Platform::Routine MetricsSyncCtr::SyncMetricsWithServer(std::map<std::string, int> userDataMetrics) {
    nlohmann::ordered_json metrics = nlohmann::ordered_json::object();
    for (const auto& [name, count] : userDataMetrics)
        metrics[name] = count;
    auto request = HTTPRequestGenerator::GenerateMetricsSyncRequest(metrics.dump());
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult result = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    if (result.IsValid()) {
        QVLogger::Info("Successfully update the metrics to server");
        std::lock_guard<std::mutex> guard(mUserDataMetricLock);
        for (const auto& [name, sent] : userDataMetrics) {
            const auto it = mUserDataMetrics.find(name);
            if (it == mUserDataMetrics.end())
                continue;
            it->second -= sent;
            if (it->second <= 0)
                mUserDataMetrics.erase(it);
        }
    } else {
        QVLogger::Error(
            "Failed to update metrics to server. The update would be retried in the next iteration");
    }
    mUploading = false;
}

} // namespace PalaceClient
