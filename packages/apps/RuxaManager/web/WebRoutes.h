// What ruxa-web answers: the settings (the show document, a change), their export and import,
// and the mask folder, each through the same service and checks as ruxacfg.
#ifndef TOLVEK_WEB_ROUTES_H
#define TOLVEK_WEB_ROUTES_H

#include "WebHttp.h"

namespace tolvek {

// Answers one request; its body is read (at most kWebMaxBody) only for a route that takes one,
// from `bodyFd`.
WebResponse webAnswer(WebRequest& request, int bodyFd);

// The mask folder: its files with their kinds and choices; an upload; a deletion.
WebResponse webListMasks();
WebResponse webPutMask(const std::string& name, const std::string& body);
WebResponse webDeleteMask(const std::string& name);

}  // namespace tolvek

#endif
