// Analytics engine API of the common platform library.
#ifndef TOLVEK_RUXA_H
#define TOLVEK_RUXA_H

#include "RetVal.h"
#include "RuxaTypes.h"

typedef struct Ruxa Ruxa;
typedef Ruxa* RuxaHandle;

extern "C" {
retval_t Ruxa_Boot(const char* firmwarePath, const char* configPath);
retval_t Ruxa_Shutdown(void);
retval_t Ruxa_OpenDis(void);
retval_t Ruxa_CloseDis(void);
retval_t Ruxa_CreateInstance(RuxaHandle* handle);
retval_t Ruxa_ReleaseInstance(RuxaHandle handle);
// The member named by state->func is filled with the function's live values.
retval_t Ruxa_GetState(RuxaHandle handle, RuxaState* state);
// Address/size pairs may point at caller memory that is valid only during the call.
retval_t Ruxa_SetState(RuxaHandle handle, RuxaState* state);
retval_t Ruxa_SetODFDCommonMask(uint32_t maskValue, const char* maskFilePath);
retval_t Ruxa_ClearODFDCommonMask(void);
}

#endif
