/*
 * Fills three editable address parts from the settings store and, on confirmation, joins them into
 * the server address that WordParser builds request addresses from. The store is written last,
 * after the running client has switched over. Both methods ask the session for the store afresh
 * and carry on without it when it is null.
 */
#include "client/foundation/DevInputCtr.h"

#include "client/foundation/DataCtr.h"
#include "client/foundation/FoundationSession.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/QVLogger.h"
#include "platform/storage/SettingsStore.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

void DevInputCtr::Start() {
    Platform::SettingsStore* settings = FoundationSession().Settings();
    ServerAddr = settings != nullptr ? settings->GetString("serverAddr", DEFAULT_SERVER_ADDRESS)
                                     : DEFAULT_SERVER_ADDRESS;
    ServerPort = settings != nullptr ? settings->GetString("serverPort", "8009") : "8009";
    APIPrefix = settings != nullptr ? settings->GetString("apiPrefix", "client") : "client";
}

void DevInputCtr::UpdateServerAddr() {
    DataCtr& data = DataCtr::Instance();
    data.isUsingCustomizedURL = true;
    data.APIPrefix = APIPrefix;
    WordParser& words = WordParser::Instance();
    // The separators are added here, so port 8009 and prefix client end the address in
    // :8009/client.
    words.SetServerAddressParams("http://" + ServerAddr + ":" + ServerPort + "/" + APIPrefix);
    QVLogger::Info("成功修改目标服务器地址:" + words.ServerAddress());
    try {
        QVLogger::Info(words.getUrl("login"));
    } catch (const std::exception& failure) {
        // The request table may not be loaded yet; the address is set all the same.
        QVLogger::Info(std::string("No login address yet: ") + failure.what());
    }
    // Reached even when the lookup above threw, so the notice confirms the switch, not that
    // request paths are available.
    ErrorMessage = "成功更换目标服务器地址 " + ServerAddr + ":" + ServerPort;
    ErrorNoticeDialogShown = true;
    if (Platform::SettingsStore* settings = FoundationSession().Settings()) {
        settings->SetString("serverAddr", ServerAddr);
        settings->SetString("serverPort", ServerPort);
        settings->SetString("apiPrefix", APIPrefix);
    }
}

} // namespace PalaceClient
