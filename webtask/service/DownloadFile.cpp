/*
 * Fetches a single file by handing DownloadService a list of one item, then checks that it
 * arrived. Failures are written to *error without a null test, so callers must pass a valid
 * pointer.
 */
#include "webtask/service/DownloadFile.h"

#include "core/Array.h"
#include "core/Directory.h"
#include "core/File.h"
#include "core/Path.h"
#include "net/URL.h"
#include "webtask/service/DownloadService.h"

namespace webtask {

using qk::core::String;

bool downloadFile(IContext* context, const String& caption, const qk::net::URL& url, const String& saveFile,
                  const String& missingText, String* error) {
    // Deleting the old file first gives the existence check below its meaning: a leftover would
    // otherwise pass for a fresh download.
    qk::core::File::remove(saveFile);
    // The upgrader saves into the folder; it need not exist yet.
    qk::core::Directory::makeDirectories(qk::core::Path::parent(saveFile));
    DownloadService::FileItem item;
    item.url = url;
    item.save_file = saveFile;
    qk::core::Array<DownloadService::FileItem> list;
    list.append(item);
    DownloadService downloader(context);
    if (!downloader.launchDownload(caption, list)) {
        *error = downloader.error();
        return false;
    }
    if (!qk::core::File::exists(saveFile)) {
        *error = missingText;
        return false;
    }
    return true;
}

} // namespace webtask
