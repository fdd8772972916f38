// What the settings page asks beyond the settings: booting and shutting down the coprocessor,
// opening and closing DIS, each through the service's own operation as ruxactl -b, -s, -o and -c
// take it; making a setting file that cannot be read again from its template; and an export of
// the functions that can be read.
#ifndef TOLVEK_WEB_ACTIONS_H
#define TOLVEK_WEB_ACTIONS_H

#include <string>
#include <vector>

#include "WebHttp.h"

namespace tolvek {

// Whether the endpoint's path is one of the actions (POST alone):
//   /actions/boot, /actions/shutdown, /actions/openDis, /actions/closeDis  body {}
//   /actions/repair                                      body {"function": "od"|"ta"|"fd"|"dis"}
bool webIsAction(const std::string& path);
// Does the action, once the request has passed the checks of every change and its body is read:
// under the settings lock, after undoing a change that an earlier run left half made.
// 200 {"done": ACTION} (and "function" of a repair); 409 when the engine refused it in the
// camera's present state, or a repair finds the file readable; 500 when a step failed.
WebResponse webAction(const WebRequest& request);

// The functions an export names in its query (?functions=ta,fd,dis,common), appended to `args`:
// a page exports the functions that can be read while one cannot. Nothing when the query names
// none; false when it names something else.
bool webExportedFunctions(const std::string& query, std::vector<std::string>& args);
// The name an export's file is given: ruxa-settings.conf, or with the functions it holds when it
// holds only some ("ruxa-settings-ta-fd.conf"), so that a file is never taken for a whole one.
std::string webExportFileName(const std::vector<std::string>& args);

}  // namespace tolvek

#endif
