#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace webtask {

class IContext;

// Game-server packages: zip archives named after the package, fetched from
// the resource server into SERVERS_DIR and unpacked into SERVER_DIR. Lists
// and tests the downloaded ones, removes the server core (the jars, bin and
// libraries) before another version goes in, resets the server data to the
// defaults beside the program, and finds the jar to start. Built on the
// stack by each caller; GUI thread (the unpacking runs behind the waiting
// dialog). install and download clear the error text first; the removals
// only set it.
class McServerInstallService {
public:
    // The context is not owned; null is a broken invariant.
    explicit McServerInstallService(IContext* context);
    virtual ~McServerInstallService();

    const qk::core::String& error() const { return m_error; }

    // The package's archive into SERVERS_DIR, through the upgrader.
    bool download(const qk::core::String& name);
    bool isDownloaded(const qk::core::String& name);
    // The names of the downloaded packages (their archives' names without
    // ".zip", in any letter case); the list is emptied first. A null list
    // does nothing.
    void listDownloaded(qk::core::Array<qk::core::String>* names);
    void deletePackage(const qk::core::String& name);
    // Unpacks the package into SERVER_DIR behind the waiting dialog; files
    // the package does not hold (worlds, settings) stay.
    bool install(const qk::core::String& name);
    // Deletes the jars of SERVER_DIR, then its bin and libraries folders.
    bool uninstallCore();
    // Deletes everything of SERVER_DIR but the jars, bin and libraries, then
    // copies DEFAULT_DIR into it.
    bool clearData();
    // The name of the jar to start within SERVER_DIR: the last listed one
    // whose name lacks "minecraft_server", else a "minecraft_server" one;
    // empty when there is no jar.
    qk::core::String findJar();

    // The archive of a package: SERVERS_DIR + "/" + name + ".zip", or the
    // downloaded one whose ".zip" is written in other letters. Empty for a
    // name that is not a plain file name (the names come from the resource
    // server and must not lead outside SERVERS_DIR).
    qk::core::String packageFile(const qk::core::String& name);
    // The configuration's "rc_servers_url", the name's UTF-8 bytes
    // percent-encoded, and ".zip".
    qk::core::String packageUrl(const qk::core::String& name);

private:
    // Deletes the files of SERVER_DIR whose extension is or is not "jar".
    bool _removeFiles(bool jars);

    IContext* m_context;
    qk::core::String m_error;
};

} // namespace webtask
