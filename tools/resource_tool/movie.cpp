/*
 * Plans and renders the demonstration movie of a figure typing a text on a typewriter, then writes
 * its frames, timing and click-sound graph. PlanMovie turns the recipe into a MoviePlan: one
 * strike frame per character, one carriage-return frame between lines, then the outro frame and
 * the total frame count. RenderMovieFrame rebuilds the typing state for any frame from the plan
 * alone through StateAt, so frames can be drawn in any order. It paints room, page, typewriter,
 * typist and sparkles back to front on a painter scaled from the design size. WriteMovieFrames
 * writes every frame as a numbered PNG, plus movie.txt and an audio filter graph that delays one
 * click per strike.
 */
#include "movie.h"

#include "drawings.h"
#include "emoji.h"

#include <QDir>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include <cmath>

namespace {

// Timing, in frames at 25 frames per second (scaled for other rates).
constexpr double kIntroSeconds = 1.0;
// At 25 fps these give 25 intro frames, 7 per letter, 20 per return and 75 in the outro.
constexpr double kLetterSeconds = 0.28;
constexpr double kReturnSeconds = 0.8;
constexpr double kOutroSeconds = 3.0;

// Layout of the 768 x 576 design; other sizes are scaled.
constexpr double kDesignWidth = 768;
constexpr double kDesignHeight = 576;
// The page and every coordinate below are design pixels; RenderMovieFrame scales the painter to
// the real frame size.
const QRectF kPage(96, 34, 440, 262);
constexpr double kMargin = 26;
// Baselines fall at 128, 188, 248 and so on, one kLineStep apart.
constexpr double kFirstBaseline = 128;
constexpr double kLineStep = 60;
constexpr double kLetterPixels = 31;
constexpr double kTypewriterCentre = 316;
// The bottom row ends with '!' at column 9, the key KeyOf falls back to for any sign not on the
// keyboard.
const QStringList kKeyRows = {"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN,;:!"};
constexpr double kKeyStep = 42;
constexpr double kKeyTop = 362;
constexpr double kKeyRowStep = 34;
const QPointF kHead(668, 230);
constexpr double kHeadSize = 170;

QColor Rgb(unsigned rgb) { return QColor::fromRgb(rgb); }

QFont TypeFont(const QString& where)
{
    QFont font(CheckedFontFamily("Liberation Mono", where));
    font.setPixelSize(int(kLetterPixels));
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double Advance() { return kLetterPixels * 0.6; } // Liberation Mono: 0.6 em per character

// Which key a character is typed with: its base letter on a French keyboard.
// Returns (row, column), or (-1, -1) for the space bar.
QPoint KeyOf(QChar c)
{
    if (c.isSpace())
        return {-1, -1};
    // NFD splits an accented letter into its base and combining marks, so an accented E is typed
    // on the E key; upper-casing matches the key labels.
    const QChar base = QString(c).normalized(QString::NormalizationForm_D).at(0).toUpper();
    for (int row = 0; row < kKeyRows.size(); ++row) {
        const qsizetype col = kKeyRows[row].indexOf(base);
        // The point is (column, row), so x holds the column and y the row.
        if (col >= 0)
            return {int(col), row};
    }
    return {9, 2}; // any other sign: the last key of the bottom row
}

QPointF KeyCentre(QPoint key)
{
    // The space bar sits centred under the rows, 6 px above where a fourth row would be: 362 + 102
    // - 6 = 458.
    if (key.y() < 0)
        return {kTypewriterCentre, kKeyTop + 3 * kKeyRowStep - 6};
    // Each row is centred on the typewriter and shifted 10 px right per row. Example: row 1 has 10
    // keys spanning 378 px, so key (0, 1) is at x 316 - 189 + 0 + 10 - 10 = 127, y 396.
    const double rowWidth = (kKeyRows[key.y()].size() - 1) * kKeyStep;
    return {kTypewriterCentre - rowWidth / 2 + key.x() * kKeyStep + key.y() * 10 - 10,
            kKeyTop + key.y() * kKeyRowStep};
}

// A snapshot of the typewriter at one frame, rebuilt from scratch by StateAt for each frame.
struct TypingState {
    QList<QString> typed;  // visible text of each line
    int line = 0;          // where the next letter goes
    int column = 0;
    int lastStrike = -1;   // index of the latest struck character, -1 before the first
    // 1000 stands for "long ago", so no stroke animation runs before the first letter.
    int framesSinceStrike = 1000;
    double returnProgress = -1; // 0..1 while the carriage returns, else -1
};

// Replays the plan up to frame, appending each character whose strike frame is at or before it and
// stopping at the first later strike. After a line, t measures progress from its return frame to
// the next strike, or to the movie's end. While t < 1 the carriage is moving; after that the
// cursor is at column 0 of the next line. Example at 25 fps: return at 60, next strike at 80,
// frame 70 gives t = 0.5.
TypingState StateAt(const MoviePlan& plan, int frame)
{
    TypingState state;
    for (int i = 0; i < plan.lines.size(); ++i)
        state.typed << QString();
    int index = 0;
    for (int line = 0; line < plan.lines.size(); ++line) {
        for (int col = 0; col < plan.lines[line].size(); ++col, ++index) {
            if (plan.strikeFrames[index] > frame)
                return state;
            state.typed[line] += plan.lines[line][col];
            state.line = line;
            state.column = col + 1;
            state.lastStrike = index;
            state.framesSinceStrike = frame - plan.strikeFrames[index];
        }
        if (line < plan.returnFrames.size() && frame >= plan.returnFrames[line]) {
            // When every later line is empty there is no next strike, and value() falls back to
            // frameCount.
            const int next = plan.strikeFrames.value(index, plan.frameCount);
            const double span = std::max(1, next - plan.returnFrames[line]);
            const double t = (frame - plan.returnFrames[line]) / span;
            if (t < 1.0) {
                state.returnProgress = t;
            } else {
                state.line = line + 1;
                state.column = 0;
            }
        }
    }
    return state;
}

// Walks the lines to turn a running character index into its character; past the end it returns a
// null QChar.
QChar CharAt(const MoviePlan& plan, int index)
{
    for (const QString& line : plan.lines) {
        if (index < line.size())
            return line[index];
        index -= line.size();
    }
    return {};
}

// Draws the wall gradient down to y 470, a staggered grid of faint dots ((j % 2) * 45 shifts odd
// rows), then the desk from y 462 with a lighter 6 px edge over the wall's foot.
void PaintRoom(QPainter& p)
{
    QLinearGradient wall(0, 0, 0, 470);
    wall.setColorAt(0, Rgb(0xD8F0FF));
    wall.setColorAt(1, Rgb(0xFFF3D9));
    p.fillRect(QRectF(0, 0, kDesignWidth, 470), wall);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 6; ++j)
            p.drawEllipse(QPointF(40 + i * 90 + (j % 2) * 45, 30 + j * 80), 7, 7);
    QLinearGradient desk(0, 462, 0, kDesignHeight);
    desk.setColorAt(0, Rgb(0xD39A5E));
    desk.setColorAt(1, Rgb(0xA8693A));
    p.setBrush(desk);
    p.drawRect(QRectF(0, 462, kDesignWidth, kDesignHeight - 462));
    p.setBrush(Rgb(0xE8B57C));
    p.drawRect(QRectF(0, 462, kDesignWidth, 6));
}

// The shadow is drawn first, 5 px down-right, then the page over it. Each character is placed on
// its own at column × Advance(), the same grid PaintTypewriter uses for the guide and type bar.
void PaintPage(QPainter& p, const TypingState& state, const QString& where)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(kPage.translated(5, 5));
    p.setBrush(Rgb(0xFFFEF8));
    p.setPen(QPen(Rgb(0xD9D4C4), 1.5));
    p.drawRect(kPage);
    const QFont font = TypeFont(where);
    p.setFont(font);
    p.setPen(Rgb(0x23232B));
    for (int line = 0; line < state.typed.size(); ++line) {
        const double baseline = kFirstBaseline + line * kLineStep;
        for (int col = 0; col < state.typed[line].size(); ++col)
            p.drawText(QPointF(kPage.left() + kMargin + col * Advance(), baseline),
                       QString(state.typed[line][col]));
    }
}

void PaintTypewriter(QPainter& p, const MoviePlan& plan, const TypingState& state, const QString& where)
{
    // where the next letter will be struck: a small red guide under the line
    double column = state.column;
    double line = state.line;
    if (state.returnProgress >= 0) {
        const double t = state.returnProgress;
        // Smoothstep easing moves the guide back to column 0 and down one line, slow at both ends;
        // t = 0.5 gives ease 0.5.
        const double ease = t * t * (3 - 2 * t);
        column = state.column * (1 - ease);
        line = state.line + ease;
    }
    // The guide points at the centre of the column's cell: column 0 gives 96 + 26 + 9.3 = 131.3.
    const double guideX = kPage.left() + kMargin + column * Advance() + Advance() / 2;
    const double guideY = kFirstBaseline + line * kLineStep + 10;
    QPainterPath guide;
    guide.moveTo(guideX, guideY);
    guide.lineTo(guideX - 7, guideY + 10);
    guide.lineTo(guideX + 7, guideY + 10);
    guide.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 60, 60, 200));
    p.drawPath(guide);

    // the platen roller and its knobs
    QLinearGradient roller(0, 290, 0, 322);
    roller.setColorAt(0, Rgb(0x4A4A55));
    roller.setColorAt(0.45, Rgb(0x8A8A96));
    roller.setColorAt(1, Rgb(0x2E2E36));
    p.setBrush(roller);
    p.setPen(QPen(Rgb(0x24242A), 2));
    p.drawRoundedRect(QRectF(70, 290, 492, 32), 14, 14);
    for (double x : {58.0, 574.0}) {
        QRadialGradient knob(QPointF(x - 5, 300), 24);
        knob.setColorAt(0, Rgb(0x9A9AA6));
        knob.setColorAt(1, Rgb(0x33333B));
        p.setBrush(knob);
        p.drawEllipse(QPointF(x, 306), 20, 20);
    }

    // the body
    QPainterPath body;
    body.moveTo(84, 322);
    body.lineTo(548, 322);
    body.quadTo(566, 322, 572, 340);
    body.lineTo(612, 458);
    body.quadTo(616, 474, 598, 474);
    body.lineTo(34, 474);
    body.quadTo(16, 474, 20, 458);
    body.lineTo(60, 340);
    body.quadTo(66, 322, 84, 322);
    QLinearGradient paint(0, 322, 0, 474);
    paint.setColorAt(0, Rgb(0xF06A6A));
    paint.setColorAt(1, Rgb(0xC83C48));
    p.setPen(QPen(Rgb(0x8E2632), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(paint);
    p.drawPath(body);

    // the keys; the one just struck is lit and pressed down
    QPoint pressed(-2, -2);
    // A key stays lit for four frames (0 to 3 after its strike); (-2, -2) matches no key and not
    // the space bar's (-1, -1).
    if (state.lastStrike >= 0 && state.framesSinceStrike <= 3)
        pressed = KeyOf(CharAt(plan, state.lastStrike));
    QFont keyFont(CheckedFontFamily("Liberation Sans", where));
    keyFont.setPixelSize(14);
    keyFont.setBold(true);
    p.setFont(keyFont);
    for (int row = 0; row < kKeyRows.size(); ++row) {
        for (int col = 0; col < kKeyRows[row].size(); ++col) {
            const bool down = pressed == QPoint(col, row);
            const QPointF c = KeyCentre({col, row}) + QPointF(0, down ? 3 : 0);
            p.setPen(QPen(Rgb(0xBFC3CC), 2.5));
            p.setBrush(down ? Rgb(0xFFD23F) : Rgb(0x2F3340));
            p.drawEllipse(c, 14, 14);
            p.setPen(down ? Rgb(0x2F3340) : Qt::white);
            p.drawText(QRectF(c.x() - 14, c.y() - 14, 28, 28), Qt::AlignCenter, QString(kKeyRows[row][col]));
        }
    }
    const bool spaceDown = pressed == QPoint(-1, -1);
    const QPointF space = KeyCentre({-1, -1}) + QPointF(0, spaceDown ? 3 : 0);
    p.setPen(QPen(Rgb(0xBFC3CC), 2.5));
    p.setBrush(spaceDown ? Rgb(0xFFD23F) : Rgb(0x2F3340));
    p.drawRoundedRect(QRectF(space.x() - 110, space.y() - 9, 220, 18), 9, 9);

    // the type bar flicks up to the page at each stroke
    if (state.lastStrike >= 0 && state.framesSinceStrike <= 1 && state.returnProgress < 0) {
        const double x = kPage.left() + kMargin + (state.column - 0.5) * Advance();
        const double y = kFirstBaseline + state.line * kLineStep + 4;
        p.setPen(QPen(Rgb(0x3A3A44), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(kTypewriterCentre, 322), QPointF(x, y));
    }
}

// The typist: a monkey head over a round body, its paws on the keys.
void PaintTypist(QPainter& p, const MoviePlan& plan, const TypingState& state, int frame,
                 const QString& where)
{
    // Bob and tilt follow half a sine over the four frames after each strike, with the tilt
    // direction alternating by character index. In the outro, t counts seconds and the typist
    // bounces upward about 2.2 times per second.
    const QColor fur = Rgb(0x8A5A3B);
    const QColor palm = Rgb(0xF3C9A0);
    double bob = 0;
    double tilt = 0;
    if (state.lastStrike >= 0 && state.framesSinceStrike <= 4 && frame < plan.outroFrame) {
        bob = 7 * std::sin(M_PI * state.framesSinceStrike / 4.0);
        tilt = (state.lastStrike % 2 ? -4 : 4) * std::sin(M_PI * state.framesSinceStrike / 4.0);
    }
    if (frame >= plan.outroFrame) {
        const double t = double(frame - plan.outroFrame) / plan.fps;
        bob = -14 * std::fabs(std::sin(t * M_PI * 2.2));
        tilt = 6 * std::sin(t * M_PI * 2.2);
    }

    // body behind everything of the typist
    QRadialGradient belly(QPointF(664, 360), 110);
    belly.setColorAt(0, fur.lighter(120));
    belly.setColorAt(1, fur);
    p.setPen(QPen(fur.darker(140), 3));
    p.setBrush(belly);
    // The body moves with 0.4 of the head's bob.
    p.drawEllipse(QPointF(672, 388 + bob * 0.4), 82, 96);
    p.setPen(Qt::NoPen);
    p.setBrush(palm);
    p.drawEllipse(QPointF(672, 402 + bob * 0.4), 50, 62);

    // paws: the one nearer the struck key reaches for it
    QPointF leftPaw(486, 392);
    QPointF rightPaw(560, 430);
    if (state.lastStrike >= 0 && state.framesSinceStrike <= 3 && frame < plan.outroFrame) {
        const QPointF key = KeyCentre(KeyOf(CharAt(plan, state.lastStrike))) + QPointF(0, 2);
        // Keys left of x 420 go to the left paw, the rest to the right; the paw not in use keeps
        // its resting place.
        if (key.x() < 420)
            leftPaw = key;
        else
            rightPaw = key;
    } else if (frame >= plan.outroFrame) {
        // arms up: done!
        const double t = double(frame - plan.outroFrame) / plan.fps;
        leftPaw = QPointF(560, 170 + 20 * std::sin(t * M_PI * 2.2));
        rightPaw = QPointF(752, 170 - 20 * std::sin(t * M_PI * 2.2));
    }
    const QPointF leftShoulder(620, 340 + bob * 0.4);
    const QPointF rightShoulder(720, 340 + bob * 0.4);
    // Each arm is a wide dark line under a narrower fur line, which gives it an outline; arms come
    // before the head so the head covers the shoulders.
    for (auto [shoulder, paw] : {std::pair{leftShoulder, leftPaw}, std::pair{rightShoulder, rightPaw}}) {
        p.setPen(QPen(fur.darker(140), 26, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(shoulder, paw);
        p.setPen(QPen(fur, 20, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(shoulder, paw);
        p.setPen(QPen(fur.darker(140), 2));
        p.setBrush(palm);
        p.drawEllipse(paw, 15, 13);
    }

    p.save();
    // Translating to the head centre before rotating turns the head about its own centre; save and
    // restore keep this transform away from later painting.
    p.translate(kHead + QPointF(0, bob));
    p.rotate(tilt);
    DrawEmoji(p, plan.figure, QPointF(0, 0), kHeadSize, false, where);
    p.restore();
}

void PaintSparkles(QPainter& p, const MoviePlan& plan, int frame, const QString& where)
{
    if (frame < plan.outroFrame)
        return;
    const QString sparkle = EmojiFromCodePoints("2728", where);
    const QPointF spots[] = {{110, 60}, {520, 70}, {300, 250}, {480, 230}, {150, 230}};
    for (int i = 0; i < 5; ++i) {
        // Each of the five sparkles starts fps / 5 frames after the one before, grows to full size
        // over a third of a second, then pulses by ±12 %; the + 1 keeps the size above zero on its
        // first frame.
        const int start = plan.outroFrame + i * plan.fps / 5;
        if (frame < start)
            continue;
        const double t = std::min(1.0, double(frame - start) / (plan.fps / 3.0));
        const double pulse = 1 + 0.12 * std::sin((frame - start) * 0.5);
        DrawEmoji(p, sparkle, spots[i], 50 * t * pulse + 1, false, where);
    }
}

} // namespace

MoviePlan PlanMovie(const ManifestEntry& entry)
{
    const Recipe recipe = ParseRecipe(entry);
    // Besides size, only these four recipe words are accepted.
    for (const RecipeWord& word : recipe.words)
        if (!QStringList{"fps", "figure", "text", "click"}.contains(word.key))
            throw ToolError(entry.where + ": unknown movie recipe word \"" + word.key + "\"");
    if (!entry.name.endsWith(".mp4"))
        throw ToolError(entry.where + ": the movie must be an .mp4 file");

    MoviePlan plan;
    plan.size = recipe.size;
    bool ok = false;
    plan.fps = recipe.Value("fps", "25").toInt(&ok);
    if (!ok || plan.fps < 5 || plan.fps > 60)
        throw ToolError(entry.where + ": fps must be 5 to 60");
    plan.figure = EmojiFromCodePoints(recipe.Value("figure", "1F435"), entry.where);
    // Calling EmojiGlyph here rejects an unusable figure before any frame is drawn, and fills the
    // glyph cache for the frames.
    EmojiGlyph(plan.figure, entry.where);
    // '|' separates lines; an empty text= gives one empty line, which the join check below
    // refuses.
    plan.lines = recipe.Value("text").split(u'|');
    plan.click = recipe.Value("click");
    if (plan.lines.join("").isEmpty())
        throw ToolError(entry.where + ": the movie needs text=\"...\"");
    if (plan.click.isEmpty() || plan.click.contains(u'/'))
        throw ToolError(entry.where + ": the movie needs click=<file name of the resources folder>");

    // Seconds become frames, never fewer than one: at 5 fps, 0.28 s gives lround(1.4) = 1.
    const auto frames = [&](double seconds) { return std::max(1, int(std::lround(seconds * plan.fps))); };
    // Example at 25 fps with text="ab|c": strikes at 25 and 32, return at 39, strike at 59, outro
    // at 66, 141 frames in all.
    int frame = frames(kIntroSeconds);
    for (int line = 0; line < plan.lines.size(); ++line) {
        for (int col = 0; col < plan.lines[line].size(); ++col) {
            plan.strikeFrames << frame;
            frame += frames(kLetterSeconds);
        }
        if (line + 1 < plan.lines.size()) {
            plan.returnFrames << frame;
            frame += frames(kReturnSeconds);
        }
    }
    plan.outroFrame = frame;
    plan.frameCount = frame + frames(kOutroSeconds);
    return plan;
}

QImage RenderMovieFrame(const MoviePlan& plan, int frame, const QString& where)
{
    // RGB32 has no alpha, so the white fill is the background under every layer.
    QImage image(plan.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling maps the 768 x 576 design onto the frame; 1536 x 1152 draws everything twice as
    // large, and unequal ratios stretch it.
    p.scale(plan.size.width() / kDesignWidth, plan.size.height() / kDesignHeight);
    const TypingState state = StateAt(plan, frame);
    PaintRoom(p);
    PaintPage(p, state, where);
    PaintTypewriter(p, plan, state, where);
    PaintTypist(p, plan, state, frame, where);
    PaintSparkles(p, plan, frame, where);
    p.end();
    return image;
}

void WriteMovieFrames(const ManifestEntry& entry, const QString& folder)
{
    const MoviePlan plan = PlanMovie(entry);
    if (!QDir().mkpath(folder))
        throw ToolError("cannot create folder " + folder);
    const QDir dir(folder);
    for (int frame = 0; frame < plan.frameCount; ++frame) {
        // Five-digit zero-padded names such as frame_00000.png keep name order and frame order the
        // same.
        const QString path = dir.filePath(QStringLiteral("frame_%1.png").arg(frame, 5, 10, QChar('0')));
        QImageWriter writer(path, "png");
        writer.setQuality(50); // fast: these frames are only read back by the encoder
        if (!writer.write(RenderMovieFrame(plan, frame, entry.where)))
            throw ToolError("cannot write " + path + ": " + writer.errorString());
    }

    // Written with three decimals; the silent track below uses the same value as the audio length.
    const double duration = double(plan.frameCount) / plan.fps;
    QString info;
    info += QStringLiteral("fps %1\n").arg(plan.fps);
    info += QStringLiteral("frames %1\n").arg(plan.frameCount);
    info += QStringLiteral("duration %1\n").arg(duration, 0, 'f', 3);
    info += QStringLiteral("click %1\n").arg(plan.click);

    const int n = int(plan.strikeFrames.size());
    // The click, taken from the second input's audio, is resampled to 44.1 kHz mono and split into
    // one copy per strike, labelled c0, c1 and so on.
    QString graph = QStringLiteral("[1:a]aformat=sample_rates=44100:channel_layouts=mono,asplit=%1").arg(n);
    for (int i = 0; i < n; ++i)
        graph += QStringLiteral("[c%1]").arg(i);
    graph += ";\n";
    for (int i = 0; i < n; ++i) {
        // The strike frame becomes milliseconds: frame 32 at 25 fps gives 1280 ms; all=1 applies
        // the delay to every channel.
        const qint64 ms = qint64(plan.strikeFrames[i]) * 1000 / plan.fps;
        graph += QStringLiteral("[c%1]adelay=delays=%2:all=1[d%1];\n").arg(i).arg(ms);
    }
    // a silent track of the movie's length carries the clicks to the end
    graph += QStringLiteral("anullsrc=r=44100:cl=mono:d=%1[silence];\n").arg(duration, 0, 'f', 3);
    graph += "[silence]";
    for (int i = 0; i < n; ++i)
        graph += QStringLiteral("[d%1]").arg(i);
    // The silence and the n delayed clicks are mixed. duration=first ends the mix with the
    // silence, and normalize=0 keeps each click at full level instead of dividing by the input
    // count.
    graph += QStringLiteral("amix=inputs=%1:duration=first:normalize=0:dropout_transition=0[aout]\n").arg(n + 1);

    for (const auto& [name, text] : {std::pair{QStringLiteral("movie.txt"), info},
                                     std::pair{QStringLiteral("audio.lavfi"), graph}}) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves no partial file.
        QSaveFile file(dir.filePath(name));
        const QByteArray bytes = text.toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw ToolError("cannot write " + dir.filePath(name));
    }
}
