#pragma once

namespace httplib {
class Server;
}
namespace catalog {
class Catalog;
}
class Media;

// The Xtream Codes panel (player_api.php, get.php, stream and catch-up paths)
// and the plain M3U lists with their credential-free stream paths.
void registerPanelRoutes(httplib::Server &server, const catalog::Catalog &catalog, const Media &media);
