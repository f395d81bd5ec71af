/*
 * Turns the JSON text of a list into download tasks. load() reads the file and passes its bytes to
 * parse(), which checks the entries in order and collects their tasks in a local array. The
 * caller's array changes only in the swap at the end, so one bad entry rejects the whole list.
 */
#include "upgrader/DownloadList.h"

#include "core/File.h"
#include "core/JSON.h"
#include "core/Path.h"
#include "core/Set.h"
#include "upgrader/HttpUrl.h"

namespace qk::upgrader {

using core::Any;
using core::Array;
using core::Binary;
using core::Dictionary;
using core::String;

namespace {

// Lets the callers refuse and report in one return statement; with a null error the text is
// dropped.
bool fail(String* error, const String& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

} // namespace

bool DownloadList::load(const String& path, Array<DownloadTask>* out, String* error) {
    Binary bytes;
    if (!core::File::read(path, &bytes)) {
        return fail(error, u"无法读取下载列表：" + path);
    }
    return parse(bytes, out, error);
}

bool DownloadList::parse(const Binary& bytes, Array<DownloadTask>* out, String* error) {
    Array<Any> entries;
    if (out == nullptr || !core::JSON::decode(bytes.toString(), &entries)) {
        return fail(error, u"下载列表格式错误");
    }
    Array<DownloadTask> tasks;
    // Holds normalized paths, so two spellings that normalize to the same text collide.
    core::Set<String> targets;
    for (int i = 0; i < entries.count(); ++i) {
        if (!entries[i].is<Dictionary<Any>>()) {
            return fail(error, u"下载列表格式错误");
        }
        const Dictionary<Any>& entry = entries[i].cast<Dictionary<Any>>();
        const Any& name = entry.value(u"name");
        const Any& saveFile = entry.value(u"save_file");
        const Any& url = entry.value(u"url");
        // An empty name passes and later gets its label from the target; a name of another type is
        // refused.
        if ((!name.isEmpty() && !name.is<String>()) || !saveFile.is<String>() || !url.is<String>()) {
            return fail(error, u"下载列表格式错误");
        }
        DownloadTask task;
        task.target = core::Path::normalize(saveFile.cast<String>());
        // The emptiness test has to come first, because the next one reads character 0.
        if (task.target.isEmpty() || task.target[0] != u'/') {
            return fail(error, u"保存路径不是完整路径：" + saveFile.cast<String>());
        }
        if (!targets.insert(task.target)) {
            return fail(error, u"保存路径重复：" + task.target);
        }
        if (!HttpUrl::parse(url.cast<String>(), &task.url)) {
            return fail(error, u"不支持的下载地址：" + url.cast<String>());
        }
        task.label = name.isEmpty() || name.cast<String>().isEmpty() ? core::Path::name(task.target)
                                                                     : name.cast<String>();
        // sha256 and mode keep their defaults here, so these tasks carry no checksum to meet.
        tasks.append(std::move(task));
    }
    out->swap(tasks);
    return true;
}

} // namespace qk::upgrader
