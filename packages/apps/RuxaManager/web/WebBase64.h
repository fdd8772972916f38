// Standard base64 (RFC 4648, with its padding) as requests carry it: a mask file's upload, the
// credentials of HTTP Basic authentication.
#ifndef TOLVEK_WEB_BASE64_H
#define TOLVEK_WEB_BASE64_H

#include <string>

namespace tolvek {

// The bytes `text` encodes; false for anything but standard base64 with its padding.
bool webDecodeBase64(const std::string& text, std::string& bytes);

}  // namespace tolvek

#endif
