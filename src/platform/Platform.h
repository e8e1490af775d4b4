// One bundle of the platform's services, chosen once in app/ (or by a test) and handed down.
#pragma once

namespace lk {

class AudioHardware;
class ProcessInfo;
class Workspace;
class AppCatalog;
class Defaults;
class Clock;
class PrivacyService;
class SecretStore;
class HotKeyService;
class LoginItem;
class FocusWatcher;

struct Platform {
    AudioHardware& audio;
    ProcessInfo& process;
    Workspace& workspace;
    AppCatalog& catalog;
    Defaults& defaults;
    Clock& clock;
    PrivacyService& privacy;
    SecretStore& secrets;
    HotKeyService& hotKeys;
    LoginItem& loginItem;
    FocusWatcher& focus;
};

}  // namespace lk
