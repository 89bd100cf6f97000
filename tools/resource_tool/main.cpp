// tapelounet_resource_tool: draws the game's pictures and the demonstration
// movie's frames from the resource manifest. make_resources.sh runs it; see
// there for the whole regeneration.
//
//   tapelounet_resource_tool --manifest pictures.tsv --out resources [--only NAME]
//   tapelounet_resource_tool --manifest pictures.tsv --movie-frames DIR
//   tapelounet_resource_tool --manifest pictures.tsv --out resources --contact-sheet sheet.png

#include "contact_sheet.h"
#include "manifest.h"
#include "movie.h"
#include "pictures.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Adds the newline itself; qPrintable converts through the local 8-bit encoding.
void Print(const QString& text) { std::fputs(qPrintable(text + "\n"), stdout); }

// Picks one of three modes: movie frames when --movie-frames is set, else a contact sheet when
// --contact-sheet is set, else the pictures. The manifest is read first in every mode, so a
// malformed manifest stops all three.
int Run(const QCommandLineParser& args)
{
    if (!args.isSet("manifest"))
        throw ToolError("--manifest is required");
    const QList<ManifestEntry> entries = ReadManifest(args.value("manifest"));

    // This mode needs no --out. --only narrows the movie lines, and exactly one must remain, so a
    // manifest with two movies needs --only.
    if (args.isSet("movie-frames")) {
        QList<ManifestEntry> movies;
        for (const ManifestEntry& entry : entries)
            if (entry.kind == "movie" && (!args.isSet("only") || entry.name == args.value("only")))
                movies << entry;
        if (movies.size() != 1)
            throw ToolError(QStringLiteral("expected exactly one movie line, found %1 (use --only NAME)").arg(movies.size()));
        WriteMovieFrames(movies.first(), args.value("movie-frames"));
        Print("frames of " + movies.first().name + " written to " + args.value("movie-frames"));
        return 0;
    }

    if (!args.isSet("out"))
        throw ToolError("--out is required");
    const QString out = args.value("out");

    // The contact sheet reads pictures already written to --out. Load failures are counted, not
    // thrown, so the sheet is still written and the exit status becomes 1.
    if (args.isSet("contact-sheet")) {
        const int failures = WriteContactSheet(entries, out, args.value("contact-sheet"));
        Print("contact sheet written to " + args.value("contact-sheet"));
        if (failures > 0) {
            Print(QStringLiteral("%1 picture(s) did not load").arg(failures));
            return 1;
        }
        return 0;
    }

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(out))
        throw ToolError("cannot create folder " + out);
    int written = 0;
    for (const ManifestEntry& entry : entries) {
        // Only picture lines are drawn here; speech, effect and movie lines are passed over.
        if (entry.kind != "picture" || (args.isSet("only") && entry.name != args.value("only")))
            continue;
        // The output file takes the entry's name as is; ReadManifest has already refused names
        // holding '/' or equal to '.' or '..'.
        WritePicture(RenderPicture(entry), entry, QDir(out).filePath(entry.name));
        ++written;
    }
    // A --only name that matches no picture line is an error rather than a silent count of zero.
    if (args.isSet("only") && written == 0)
        throw ToolError("no picture named " + args.value("only") + " in the manifest");
    Print(QStringLiteral("%1 picture(s) written to %2").arg(written).arg(out));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs no display; fonts and painting work the same off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after the platform variable is set so the offscreen choice takes effect; QFont and
    // QPainter on images need this application object to exist.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("tapelounet_resource_tool");

    QCommandLineParser args;
    args.setApplicationDescription("Draws the pictures and the movie frames listed in a resource manifest.");
    args.addHelpOption();
    args.addOptions({
        {"manifest", "The manifest file (tab-separated: name, kind, recipe).", "file"},
        {"out", "Folder the pictures are written to (or read from, for --contact-sheet).", "folder"},
        {"only", "Make only the picture or movie of this file name.", "name"},
        {"movie-frames", "Write the movie's frames, its timing and its audio graph to this folder.", "folder"},
        {"contact-sheet", "Write one PNG showing every picture of --out with its name.", "file"},
    });
    // process() handles --help itself and ends the program on an unknown option.
    args.process(app);
    // Status 2 marks a usage error, apart from 1 for a failed run.
    if (!args.positionalArguments().isEmpty()) {
        std::fputs("unexpected argument; see --help\n", stderr);
        return 2;
    }
    try {
        // A ToolError thrown anywhere under Run, from manifest parsing to file writing, ends here
        // as one line on stderr with status 1.
        return Run(args);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "tapelounet_resource_tool: %s\n", error.what());
        return 1;
    }
}
