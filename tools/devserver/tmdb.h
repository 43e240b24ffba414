#pragma once

#include <string>

namespace httplib {
class Server;
}
class Media;

// The two movie-database calls the player makes (credits of a movie, movie
// credits of a person) and the image host they point at. Answers are made up
// but stable: the same id always gives the same people and movies.
void registerTmdbRoutes(httplib::Server &server, const Media &media, std::string apiKey);
