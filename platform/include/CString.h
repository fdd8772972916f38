// Text objects of the common platform API.
#ifndef TOLVEK_CSTRING_H
#define TOLVEK_CSTRING_H

#include <stddef.h>

typedef struct CString CString;

extern "C" {
// A new object holding a copy of text, or null when it cannot be made.
CString* StrCreate(const char* text);
// The object's text; valid until the object is freed.
const char* StrC(const CString* str);
size_t StrLength(const CString* str);
// Frees the object; null is accepted.
void StrFree(CString* str);
}

#endif
