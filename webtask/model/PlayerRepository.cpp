#include "webtask/model/PlayerRepository.h"

namespace webtask {

using qk::core::Any;
using qk::core::Array;
using qk::core::Dictionary;
using qk::core::String;

PlayerRepository::PlayerRepository(const String& dir) : m_folder(dir) {}

PlayerRepository::~PlayerRepository() = default;

void PlayerRepository::listNames(Array<String>* names) {
    m_folder.listNames(names);
}

bool PlayerRepository::save(const String& name, const Player& player) {
    Dictionary<Any> object;
    player.toDictionary(&object);
    return m_folder.write(name, object);
}

bool PlayerRepository::load(const String& name, Player* out, bool* unusable) {
    Dictionary<Any> object;
    if (!m_folder.readRecord(name,
                             {u"create_time", u"ip", u"login_time", u"logout_time", u"name", u"online_time"},
                             &object, unusable) ||
        out == nullptr) {
        return false;
    }
    Player player;
    player.setAddress(Any::toString(object.value(String(u"ip"))));
    player.create_time = RecordFolder::timeOf(object, u"create_time");
    player.login_time = RecordFolder::timeOf(object, u"login_time");
    player.logout_time = RecordFolder::timeOf(object, u"logout_time");
    player.online_time = Any::toLong(object.value(String(u"online_time")));
    // The file's name wins over what its "name" member says.
    player.name = name;
    *out = player;
    return true;
}

void PlayerRepository::loadAll(Array<Player>* out, Array<String>* skipped) {
    m_folder.loadAll(
        out,
        [this](const String& name, Player* player, bool* unusable) { return load(name, player, unusable); },
        skipped);
}

} // namespace webtask
