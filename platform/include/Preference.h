// Key/value preference stores of the common platform API.
#ifndef TOLVEK_PREFERENCE_H
#define TOLVEK_PREFERENCE_H

#include <stdint.h>

#include "CString.h"
#include "RetVal.h"

typedef struct Preference Preference;

// Store ids.
enum {
    PREFERENCE_ID_OD_SETTING = 6,
    PREFERENCE_ID_TA_SETTING = 7,
    PREFERENCE_ID_FD_SETTING = 8,
    PREFERENCE_ID_DIS_SETTING = 9,
    PREFERENCE_ID_GLOBAL = 10,
};

extern "C" {
Preference* Preference_Create(int32_t id);
void Preference_Release(Preference* pref);
retval_t Preference_GetString(Preference* pref, const char* key, CString* value);
retval_t Preference_GetInt(Preference* pref, const char* key, int32_t* value);
retval_t Preference_GetBool(Preference* pref, const char* key, bool* value);
retval_t Preference_SetString(Preference* pref, const char* key, const CString* value);
retval_t Preference_SetInt(Preference* pref, const char* key, int32_t value);
retval_t Preference_SetBool(Preference* pref, const char* key, bool value);
// Every value set since the last commit reaches the store's file.
retval_t Preference_Commit(Preference* pref);
}

#endif
