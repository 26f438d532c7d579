// What happened that the user is told about: the core names the event, the user interface
// picks the text, colour, time and what follows. Installed once at start; left empty, a
// notice goes nowhere.
#pragma once

#include <cstdint>

enum app_notice_t : uint8_t {
    APP_NOTICE_PASSWORD_CHANGED,  // CHGPWD answered RESULT=OK
    APP_NOTICE_PASSWORD_REFUSED,  // CHGPWD answered otherwise
    APP_NOTICE_LOCK_REFUSED,      // CHGLOCK answered otherwise than RESULT=OK
    APP_NOTICE_FACTORY_RESET,     // RESET answered RESULT=OK
    APP_NOTICE_SETTINGS_SAVED,    // a key=value write other than DEVNAME was acknowledged
    APP_NOTICE_OTHER_MODEL,       // the mixer is of another model: the link stopped for this run
    APP_NOTICE_SCENE_CALL_LOCKED, // a scene call still pending was dropped: the mixer is locked
    APP_NOTICE_SCENE_SAVE_LOCKED, // a scene save still pending was dropped: the mixer is locked
    APP_NOTICE_NO_ANSWER,         // the mixer chosen in the device list did not answer in time
    APP_NOTICE_COUNT
};

struct app_notices_t {
    void (*notice)(app_notice_t what) = nullptr;
};

// Copies the record; an empty slot does nothing. nullptr makes every slot do nothing.
void app_notices_install(const app_notices_t *notices);
// The installed record, every slot callable.
const app_notices_t &app_notices();
