// The catalogue as an M3U list, as a panel exports it or as a plain list.
#include "catalog.h"
#include "catalog_names.h"

#include <cstdio>
#include <unordered_map>

namespace catalog {

// ---------------------------------------------------------------------------
// M3U

std::string Catalog::m3u(const std::string &user, const std::string &pass, const std::string &liveExt,
                         bool panel) const
{
    // Maps each category id to a pointer to its name in the category lists, which stay unchanged
    // during the call. An unknown id gives an empty group title.
    std::unordered_map<std::string, const std::string *> liveNames, vodNames, seriesNames;
    for (const Category &c : liveCats)
        liveNames[c.id] = &c.name;
    for (const Category &c : vodCats)
        vodNames[c.id] = &c.name;
    for (const Category &c : seriesCats)
        seriesNames[c.id] = &c.name;
    auto group = [](const auto &names, const std::string &id) {
        auto it = names.find(id);
        return it == names.end() ? std::string() : *it->second;
    };
    const std::string creds = user + "/" + pass + "/";
    std::string out = "#EXTM3U\n";
    // Rough capacity: about 220 bytes per entry, counting eight episodes per series.
    out.reserve(64 + (channels.size() + movies.size() + series.size() * 8) * 220);
    // Attribute values cannot hold a double quote; a single one stands in.
    auto attr = [&out](const std::string &v) {
        // Copies v in runs between double quotes, so say "hi" comes out as say 'hi'.
        size_t plain = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] != '"')
                continue;
            out.append(v, plain, i - plain);
            out += '\'';
            plain = i + 1;
        }
        out.append(v, plain, std::string::npos);
    };
    auto entry = [&](const std::string &tvgId, const std::string &name, const std::string &logo,
                     const std::string &groupTitle, const std::string &url) {
        out += "#EXTINF:-1 tvg-id=\"";
        attr(tvgId);
        out += "\" tvg-name=\"";
        attr(name);
        out += "\" tvg-logo=\"";
        attr(logo);
        out += "\" group-title=\"";
        attr(groupTitle);
        // The display name after the comma is outside the quotes, so it is written unchanged.
        out += "\",";
        out += name;
        out += '\n';
        out += url;
        out += '\n';
    };
    for (const Channel &c : channels) {
        // The panel form is /live/user/pass/id.ext and the plain form is /plain/live/id.ext. user
        // and pass go in as given.
        const std::string url = panel ? m_baseUrl + "/live/" + creds + idText(c.streamId) + "." + liveExt
                                      : m_baseUrl + "/plain/live/" + idText(c.streamId) + "." + liveExt;
        entry(c.epgChannelId, c.name, image(c.icon), group(liveNames, c.categoryId), url);
    }
    for (const Movie &m : movies) {
        // A movie without an extension is still linked as .mp4.
        const std::string ext = m.ext.empty() ? "mp4" : m.ext;
        const std::string url = panel ? m_baseUrl + "/movie/" + creds + idText(m.streamId) + "." + ext
                                      : m_baseUrl + "/plain/movies/" + idText(m.streamId) + "." + ext;
        entry("", m.name, image(m.icon), group(vodNames, m.categoryId), url);
    }
    for (const Series &s : series) {
        for (int n = 1; n <= s.seasons; ++n) {
            for (int e = 1; e <= s.episodesPerSeason; ++e) {
                char code[16];
                // Appended to the series name, for example " S02 E03". Two-digit numbers fit
                // easily in the 16-byte buffer.
                std::snprintf(code, sizeof code, " S%02d E%02d", n, e);
                // For example, series 2001, season 2, episode 3 gives id 2001203.
                const std::string id = idText(episodeId(s.seriesId, n, e));
                const std::string url = panel ? m_baseUrl + "/series/" + creds + id + ".mp4"
                                              : m_baseUrl + "/plain/series/" + id + ".mp4";
                entry("", s.name + code, image(s.cover), group(seriesNames, s.categoryId), url);
            }
        }
    }
    return out;
}

} // namespace catalog
