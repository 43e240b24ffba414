// Content library benchmarks: the M3U parse step and the provider catalogue
// built from its cached JSON, each with its time (Google Benchmark) and its
// peak memory (measured once per case in a child process).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <string_view>

#include "catalogue_generator.h"
#include "peak_memory.h"
#include "repositories/content/m3u/m3u_parser.h"
#include "repositories/content/xmltv/xmltv_guide.h"
#include "repositories/content/xtream/xtream_lists.h"

namespace {

// Size of the generated playlist. The completeness check in BM_M3uParse200k adds only the channel
// and movie lists and wants more than half of this, 100 000. The generator keeps episodes near 15
// % of the entries, so about 85 % are channels and movies.
constexpr int kM3uEntries = 200000;
// Catalogue sizes. BM_XtreamCatalogueFromCache wants exactly these counts back. The same numbers
// go to the marks generator, so the marked ids fall inside the id ranges the catalogue uses.
constexpr int kMovies = 100000, kSeries = 20000, kChannels = 30000;
// One fixed seed for every generator call, so the texts and the marks are the same from run to
// run.
constexpr quint64 kSeed = 20261215;
// Guide size. Programme lengths average 58.75 minutes, which gives about 73 programmes per channel
// over three days and about 220 000 in all. That is above the 200 000 that runXmltv's check
// requires.
constexpr int kGuideChannels = 3000, kGuideDays = 3;
constexpr qint64 kGuideFirstDay = 1797292800; // 2026-12-15 00:00 UTC

// The text is generated on the first call and kept for the whole process. Each accessor is called
// before its timed loop, so generation never falls inside a timed iteration.
const QByteArray &m3uText()
{
    static const QByteArray text = benchdata::m3uPlaylist(kM3uEntries, kSeed);
    return text;
}

const benchdata::XtreamTexts &xtreamTexts()
{
    static const benchdata::XtreamTexts texts =
        benchdata::xtreamCatalogue(kMovies, kSeries, kChannels, kSeed);
    return texts;
}

const QByteArray &xmltvText()
{
    static const QByteArray text = benchdata::xmltvGuide(kGuideChannels, kGuideDays, kGuideFirstDay, kSeed);
    return text;
}

const QByteArray &xmltvGzip()
{
    // Compressed once from xmltvText(), so both XMLTV cases parse the same guide.
    static const QByteArray packed = gzipCompressed(xmltvText());
    return packed;
}

const CatalogueMarks &marks()
{
    // The marks are built once. Each benchmark calls marks() before its loop, so the first timed
    // parse does not pay for building them.
    static const CatalogueMarks m = benchdata::marks(kMovies, kSeries, kChannels, kSeed);
    return m;
}

Catalogue parseM3u(const QByteArray &text)
{
    // Both the timed loop and the child measurement parse through this one call, with the same
    // marks and the M3U titles, so the two figures cover the same work.
    return parseM3uText(text, marks(), VirtualTitles::forM3u());
}

// What one provider load does with six fresh cached copies.
Catalogue buildFromCache(const benchdata::XtreamTexts &t)
{
    // Six parses in a row, one per cached text. From each result only the list that text carries
    // is kept: categories for the three category texts, contents for movies and series, channels
    // for the channel text.
    const VirtualTitles titles = VirtualTitles::forProvider();
    Catalogue c;
    c.movieCategories = parseXtreamList(XtreamList::movieCategories, QStringView(t.movieCategories), marks(), titles).categories;
    c.seriesCategories = parseXtreamList(XtreamList::seriesCategories, QStringView(t.seriesCategories), marks(), titles).categories;
    c.channelCategories = parseXtreamList(XtreamList::channelCategories, QStringView(t.channelCategories), marks(), titles).categories;
    c.movies = parseXtreamList(XtreamList::movies, QStringView(t.movies), marks(), titles).contents;
    c.series = parseXtreamList(XtreamList::series, QStringView(t.series), marks(), titles).contents;
    c.channels = parseXtreamList(XtreamList::channels, QStringView(t.channels), marks(), titles).channels;
    return c;
}

void reportMemory(benchmark::State &state, const PeakMemory &m)
{
    // When the child could not measure, the case is skipped with an error, so it reports no figure
    // at all rather than a zero.
    if (!m.ok) {
        state.SkipWithError("peak memory could not be measured");
        return;
    }
    const double input = double(m.inputBytes);
    // Growth of the peak over the baseline, converted from kilobytes to bytes by ×1024. For
    // example, a baseline of 200 000 and a peak of 600 000 give 409 600 000 bytes, shown as 409.6
    // MB.
    const double delta = double(m.peakKb - m.baselineKb) * 1024.0;
    state.counters["input_MB"] = input / 1e6;
    state.counters["peak_delta_MB"] = delta / 1e6;
    // Peak memory of the step relative to the input size, with and without
    // the input itself counted.
    state.counters["peak_x_input"] = delta / input;
    // For example, a 100 MB input with a 250 MB delta gives peak_x_input 2.5 and
    // peak_with_input_x_input 3.5.
    state.counters["peak_with_input_x_input"] = (delta + input) / input;
    state.counters["child_s"] = m.seconds;
}

void BM_M3uParse200k(benchmark::State &state)
{
    const QByteArray &text = m3uText();
    // Builds the marks before timing starts, so the first iteration does not include their
    // generation.
    marks();
    for (auto _ : state) {
        Catalogue c = parseM3u(text);
        benchmark::DoNotOptimize(c);
        // The check and the release of the records run with the clock paused, so only the parse is
        // timed.
        state.PauseTiming();
        const bool complete = c.channels.size() + c.movies.size() > kM3uEntries / 2;
        c = Catalogue(); // freeing the records is not part of the parse
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the generated list did not parse");
            return;
        }
    }
    // After timing, one more run happens in a child process. The first lambda brings the input and
    // the marks into memory and returns the input size, which reportMemory divides by. The second
    // lambda does one parse, and its peak is the one recorded.
    const PeakMemory m = measureInChild(
        [] {
            const long long n = m3uText().size();
            marks();
            // Gives heap memory that is already freed back to the system before the step runs, so
            // it does not count toward the starting point.
            malloc_trim(0);
            return n;
        },
        [] {
            Catalogue c = parseM3u(m3uText());
            benchmark::DoNotOptimize(c);
        });
    reportMemory(state, m);
}
// Five fixed iterations, because each parse is long. Both the process's CPU time and real time are
// reported.
BENCHMARK(BM_M3uParse200k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

void BM_XtreamCatalogueFromCache(benchmark::State &state)
{
    const benchdata::XtreamTexts &texts = xtreamTexts();
    marks();
    for (auto _ : state) {
        Catalogue c = buildFromCache(texts);
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        // The catalogue counts as complete only when every generated movie, series and channel
        // came back.
        const bool complete = c.movies.size() == kMovies && c.series.size() == kSeries
                              && c.channels.size() == kChannels;
        c = Catalogue();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the generated catalogue did not build");
            return;
        }
    }
    const PeakMemory m = measureInChild(
        [] {
            // The size is the six texts' UTF-8 byte count. It is not the size of the UTF-16
            // QString storage, so it matches the bytes as they were cached.
            const long long n = xtreamTexts().utf8Bytes();
            marks();
            malloc_trim(0);
            return n;
        },
        [] {
            Catalogue c = buildFromCache(xtreamTexts());
            benchmark::DoNotOptimize(c);
        });
    reportMemory(state, m);
}
BENCHMARK(BM_XtreamCatalogueFromCache)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// The guide is read from the bytes in hand (as downloaded); the input size is
// the XML text's in both cases, so the figures compare.
void runXmltv(benchmark::State &state, const QByteArray &(*input)())
{
    // input is xmltvText or xmltvGzip, and data is what gets parsed. textSize is always the
    // uncompressed XML length, so both cases report against the same divisor.
    const QByteArray &data = input();
    const long long textSize = xmltvText().size();
    for (auto _ : state) {
        XmltvGuide g = XmltvGuide::parse(QByteArrayView(data));
        benchmark::DoNotOptimize(g);
        state.PauseTiming();
        // Channels must match exactly. For the programme threshold, see kGuideDays.
        const bool complete = g.channels().size() == std::size_t(kGuideChannels) && g.programmes().size() > 200000;
        g = XmltvGuide();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the generated guide did not parse");
            return;
        }
    }
    // One extra, untimed parse to report the programme count.
    state.counters["programmes"] = double(XmltvGuide::parse(QByteArrayView(data)).programmes().size());
    const PeakMemory m = measureInChild(
        [input, textSize] {
            input();
            malloc_trim(0);
            return textSize;
        },
        [input] {
            XmltvGuide g = XmltvGuide::parse(QByteArrayView(input()));
            benchmark::DoNotOptimize(g);
        });
    reportMemory(state, m);
}

// Parses the plain XML text.
void BM_XmltvParse(benchmark::State &state) { runXmltv(state, &xmltvText); }
BENCHMARK(BM_XmltvParse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// Parses the compressed bytes directly, with the same guide inside.
void BM_XmltvParseGzip(benchmark::State &state) { runXmltv(state, &xmltvGzip); }
BENCHMARK(BM_XmltvParseGzip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

} // namespace

// `bench_content --write-m3u FILE` writes the generated 200 000-entry list (for
// m3u-stats), `--write-xmltv FILE` the generated guide (for xmltv-stats);
// `--write-xmltv-1g FILE` a guide of 10 000 channels and seven days (about
// 1 GB); anything else runs the benchmarks.
int main(int argc, char **argv)
{
    // Writes a larger guide: 10 000 channels, seven days and 40 words per description. It is
    // generated here for this call and not kept in a static.
    if (argc == 3 && std::string_view(argv[1]) == "--write-xmltv-1g") {
        std::FILE *out = std::fopen(argv[2], "wb");
        if (!out)
            return 1;
        const QByteArray text = benchdata::xmltvGuide(10000, 7, kGuideFirstDay, kSeed, 40);
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        // Returns 1 when the file cannot be opened or closing it fails, and 0 otherwise.
        return std::fclose(out) == 0 ? 0 : 1;
    }
    if (argc == 3 && (std::string_view(argv[1]) == "--write-m3u" || std::string_view(argv[1]) == "--write-xmltv")) {
        std::FILE *out = std::fopen(argv[2], "wb");
        if (!out)
            return 1;
        // Takes the same cached text the benchmarks parse.
        const QByteArray &text = std::string_view(argv[1]) == "--write-m3u" ? m3uText() : xmltvText();
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
        return std::fclose(out) == 0 ? 0 : 1;
    }
    // Any other command line goes to Google Benchmark, which reads its own flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
