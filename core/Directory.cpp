#include "core/Directory.h"

#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/Path.h"
#include "core/platform/FileSystem.h"

namespace qk::core {

namespace {

using platform::DirectoryEntry;

std::vector<DirectoryEntry> _entries(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    platform::listDirectory(folder, &entries);
    return entries;
}

// Relative paths below folder, prefixed by prefix. Only real folders are
// descended; a link to a folder is an entry like a file.
void _collectFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>* out) {
    std::vector<DirectoryEntry> entries = _entries(folder);
    for (const DirectoryEntry& entry : entries) {
        if (!entry.isDirectory) {
            out->push_back(prefix + entry.name);
        }
    }
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory) {
            _collectFiles(folder + "/" + entry.name, prefix + entry.name + "/", out);
        }
    }
}

void _collectDirectories(const std::string& folder, const std::string& prefix, bool recursive,
                         std::vector<std::string>* out) {
    std::vector<DirectoryEntry> entries = _entries(folder);
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory) {
            out->push_back(prefix + entry.name);
        }
    }
    if (!recursive) {
        return;
    }
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory) {
            _collectDirectories(folder + "/" + entry.name, prefix + entry.name + "/", true, out);
        }
    }
}

std::vector<std::string> _files(const std::string& folder, bool recursive) {
    std::vector<std::string> names;
    if (recursive) {
        _collectFiles(folder, std::string(), &names);
    } else {
        for (const DirectoryEntry& entry : _entries(folder)) {
            if (!entry.isDirectory) {
                names.push_back(entry.name);
            }
        }
    }
    return names;
}

std::vector<std::string> _directories(const std::string& folder, bool recursive) {
    std::vector<std::string> names;
    _collectDirectories(folder, std::string(), recursive, &names);
    return names;
}

void _fill(const std::vector<std::string>& names, Array<String>* out) {
    out->clear();
    for (const std::string& name : names) {
        out->append(Path::fromNative(name));
    }
}

bool _makeDirectories(const std::string& full) {
    if (platform::isDirectory(full)) {
        return true;
    }
    // Every separator is kept, an empty piece too, so a path that begins with
    // "//" keeps both.
    std::string built;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type slash = full.find('/', start);
        std::string piece =
            full.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!piece.empty()) {
            built += piece;
            if (!platform::isDirectory(built)) {
                platform::makeDirectory(built);
            }
        }
        if (slash == std::string::npos) {
            break;
        }
        built += '/';
        start = slash + 1;
    }
    return platform::isDirectory(full);
}

} // namespace

bool Directory::exists(const String& path) {
    return platform::isDirectory(Path::toNativeFolder(path));
}

bool Directory::makeDirectories(const String& path) {
    return _makeDirectories(Path::toNative(path));
}

bool Directory::remove(const String& path) {
    return platform::removeDirectory(Path::toNativeFolder(path));
}

bool Directory::move(const String& from, const String& to) {
    return platform::moveNoReplace(Path::toNativeFolder(from), Path::toNativeFolder(to));
}

void Directory::listFiles(const String& path, Array<String>* out, bool recursive) {
    if (out != nullptr) {
        _fill(_files(Path::toNativeFolder(path), recursive), out);
    }
}

void Directory::listDirectories(const String& path, Array<String>* out, bool recursive) {
    if (out != nullptr) {
        _fill(_directories(Path::toNativeFolder(path), recursive), out);
    }
}

void Directory::clear(const String& path) {
    std::string folder = Path::toNativeFolder(path);
    std::vector<std::string> files = _files(folder, true);
    std::vector<std::string> folders = _directories(folder, true);
    for (const std::string& file : files) {
        platform::removeFile(folder + "/" + file);
    }
    // Longest first: a folder's path is always longer than its parent's, so
    // every folder is empty by the time its turn comes.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        for (std::size_t j = i + 1; j < folders.size(); ++j) {
            if (folders[j].size() > folders[i].size()) {
                std::swap(folders[i], folders[j]);
            }
        }
    }
    for (const std::string& sub : folders) {
        platform::removeDirectory(folder + "/" + sub);
    }
}

bool Directory::copy(const String& from, const String& to) {
    std::string source = Path::toNativeFolder(from);
    std::string target = Path::toNativeFolder(to);
    if (!_makeDirectories(target)) {
        return false;
    }
    // Parents come before their sub-folders, so each level is made real
    // before anything is written below it.
    for (const std::string& sub : _directories(source, true)) {
        std::string folder = target + "/" + sub;
        // A link that an earlier copy left where this tree has a folder gives
        // way: writing through it would put files outside the target.
        if (platform::isLink(folder) && !platform::removeFile(folder)) {
            return false;
        }
        if (!_makeDirectories(folder)) {
            return false;
        }
    }
    for (const std::string& file : _files(source, true)) {
        std::string a = source + "/" + file;
        std::string b = target + "/" + file;
        // A link is copied as the link itself: following it could pull files
        // from outside the tree into the copy.
        bool copied = platform::isLink(a) ? platform::copyLink(a, b) : platform::copyFile(a, b);
        if (!copied) {
            return false;
        }
    }
    return true;
}

DateTime Directory::lastWriteTime(const String& path) {
    std::string folder = Path::toNativeFolder(path);
    return DateTime(platform::isDirectory(folder) ? platform::modifiedTime(folder) : 0);
}

int Directory::fileCount(const String& path) {
    return static_cast<int>(_files(Path::toNativeFolder(path), false).size());
}

int Directory::directoryCount(const String& path) {
    return static_cast<int>(_directories(Path::toNativeFolder(path), false).size());
}

} // namespace qk::core
