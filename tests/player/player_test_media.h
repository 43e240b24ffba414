/*
 * Builds small test clips with ffmpeg in a folder of the build tree and returns their paths.
 * runFfmpeg does nothing when the target already exists. Otherwise ffmpeg writes to a name that
 * includes this process's id, and the file is renamed into place only when ffmpeg succeeds, so no
 * other program sees a half-written clip under the final name. The clip functions return the path
 * even when making it failed, so callers check that the file exists, as tst_mpris does.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// Small clips made with ffmpeg for the engine tests, cached in the build
// folder so that each test program makes them once.
namespace playertest {

// Creates the folder on each call when it is missing; VANTIRO_BINARY_DIR is a compile-time string.
inline QString mediaCache()
{
    const QString dir = QStringLiteral(VANTIRO_BINARY_DIR) + QStringLiteral("/player-test-media");
    QDir().mkpath(dir);
    return dir;
}

inline bool runFfmpeg(const QStringList &args, const QString &out)
{
    if (QFile::exists(out))
        return true;
    // For example, short.mp4 made by process 4242 is first written as short.mp4.part4242.mp4.
    // Keeping the real suffix last lets ffmpeg choose the container from the name.
    const QString tmp = out + QStringLiteral(".part%1.").arg(QCoreApplication::applicationPid())
                        + QFileInfo(out).suffix();
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"),
             QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                         QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")}
                 + args + QStringList{tmp});
    // Gives ffmpeg 2 minutes; on failure the .part file is left in place and false is returned.
    if (!ff.waitForFinished(120000) || ff.exitCode() != 0)
        return false;
    // QFile::rename does not overwrite, so if another process put out in place first, this gives
    // false even though a complete file exists.
    return QFile::rename(tmp, out);
}

// 12 s, 320x180, a moving test picture with a tone.
inline QString shortClip()
{
    const QString out = mediaCache() + QStringLiteral("/short.mp4");
    // The result of runFfmpeg is not checked here. -shortest ends the output with the shorter
    // input; both are 12 s.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=12",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12",
               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-shortest"},
              out);
    return out;
}

// 10:20 (620 s) at 1 frame per second, no sound: long enough for seek rules.
inline QString longClip()
{
    const QString out = mediaCache() + QStringLiteral("/long.mkv");
    // -g 10 makes every tenth frame a keyframe, which at 1 frame per second means one every 10 s.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=1:duration=620",
               "-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p"},
              out);
    return out;
}

// Two audio tracks (eng, fre) and three subtitle tracks (eng, eng, fre).
inline QString tracksClip()
{
    const QString out = mediaCache() + QStringLiteral("/tracks.mkv");
    // Checked here as well, so that a cached clip does not cause the subtitle files to be
    // rewritten.
    if (QFile::exists(out))
        return out;
    const QString dir = mediaCache();
    const auto srt = [&](const QString &name, const QString &text) {
        QFile f(dir + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Five cues per file, cue i running from 2i s to 2i+1.5 s. For example, i = 2 gives cue
        // "3", 00:00:04,000 --> 00:00:05,500, with the text "English 3".
        for (int i = 0; i < 5; ++i)
            f.write(QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,500\n%4 %1\n\n")
                        .arg(i + 1)
                        .arg(i * 2, 2, 10, QLatin1Char('0'))
                        .arg(i * 2 + 1, 2, 10, QLatin1Char('0'))
                        .arg(text)
                        .toUtf8());
        return f.fileName();
    };
    const QString en = srt(QStringLiteral("en.srt"), QStringLiteral("English"));
    const QString sdh = srt(QStringLiteral("sdh.srt"), QStringLiteral("English SDH"));
    const QString fr = srt(QStringLiteral("fr.srt"), QStringLiteral("Francais"));
    // Inputs 3 to 5 are the subtitle files. The maps take input 0's video, the two tones as two
    // audio tracks and each subtitle file whole. The metadata indices count streams per type (a:0,
    // s:2 and so on).
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=10",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10",
               "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=10",
               "-i", en, "-i", sdh, "-i", fr,
               "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3", "-map", "4", "-map", "5",
               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-c:s", "srt",
               "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre",
               "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=eng",
               "-metadata:s:s:2", "language=fre"},
              out);
    return out;
}

} // namespace playertest
