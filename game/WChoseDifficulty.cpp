/*
 * Builds the difficulty dialog's controls at fixed places and connects each picture's and label's
 * callbacks to one member handler. A click on a level picture or a letter label stores the choice
 * in DifficultyLevel or FonteChoice, then calls Init. Init repaints the three level pictures, so
 * only the chosen one gets a red frame, turns the chosen letter red, stops the main window's movie
 * and shows NbrPhrasesMax. Ok sets IsOk, and Cancel, Esc and the close box clear it. Each of them
 * hides the window, which ends the exec in ShowModal. Every showing resets IsOk to false and puts
 * the buttons back in their row.
 */
#include "game/WChoseDifficulty.h"

#include "content/ResourceCatalogue.h"
#include "game/GameFonts.h"
#include "game/GameSupport.h"
#include "game/MW.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/Label.h"
#include "platform/Movie.h"
#include "platform/Numbers.h"
#include "platform/Quit.h"
#include "shell/LanguageTexts.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

using game::PixmapOf;
using game::SetTextColor;

namespace {
// Whatever alignment the caller passes, the text is also centred vertically. The text colour is
// set through the palette's WindowText role and is black unless the caller gives another.
Label* MakeLabel(QWidget* parent, const char* name, const QRect& rect, const QString& text, const QFont& font,
                 Qt::Alignment align, const QColor& color = Qt::black)
{
    auto* label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    label->setFont(font);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Every level picture is 128 x 128 at left 175, and only its top differs. The picture comes as a
// function returning a Picture, which PixmapOf turns into the backdrop.
Canvas* MakeLevel(QWidget* parent, const char* name, int top, Picture (*picture)(), const QString& accessibleName)
{
    auto* canvas = new Canvas(parent);
    canvas->setObjectName(QString::fromLatin1(name));
    canvas->setGeometry(175, top, 128, 128);
    canvas->SetBackdrop(PixmapOf(picture));
    canvas->setAccessibleName(accessibleName);
    return canvas;
}

} // namespace

WChoseDifficulty::WChoseDifficulty()
{
    Layout();
    CreateControls();
}

void WChoseDifficulty::Layout()
{
    // There is no maximise hint, so the title bar offers close and minimise only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("Dialogue"));
    setModal(true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // The buttons sit at top 512 and are 20 high, so they end at 532, inside the 552-pixel height.
    resize(757, 552);
}

void WChoseDifficulty::CreateControls()
{
    _CreateControls0();
}

void WChoseDifficulty::_CreateControls0()
{
    PBOk = new QPushButton(QStringLiteral("Ok"), this);
    PBOk->setObjectName(QStringLiteral("PBOk"));
    PBOk->setGeometry(20, 512, 120, 20);
    // Ok is the default button, so Return presses it. Cancel's autoDefault is off, so focus on
    // Cancel does not take Return away from Ok.
    PBOk->setDefault(true);
    PBOk->setAutoDefault(true);
    // The dialog is the connection's context, so the lambda is dropped along with the dialog.
    connect(PBOk, &QPushButton::clicked, this, [this] { PBOk_Action(); });

    PBCancel = new QPushButton(QStringLiteral("Annuler"), this);
    PBCancel->setObjectName(QStringLiteral("PBCancel"));
    PBCancel->setGeometry(341, 512, 120, 20);
    PBCancel->setAutoDefault(false);
    connect(PBCancel, &QPushButton::clicked, this, [this] { PBCancel_Action(); });

    // The tops are 140 apart (14, 154, 294), with level 2 at the top. Each description label's top
    // (67, 211, 348) lies near the middle of its picture.
    Canvas2 = MakeLevel(this, "Canvas2", 14, GrandGarcon_128x128, QStringLiteral("Niveau 2"));
    Canvas1 = MakeLevel(this, "Canvas1", 154, Garnement_128x128, QStringLiteral("Niveau 1"));
    Canvas0 = MakeLevel(this, "Canvas0", 294, Bambin_128x128, QStringLiteral("Niveau 0"));
    Canvas2->MouseEnter = [this] { Canvas2_MouseEnter(); };
    Canvas2->MouseDown = [this](int x, int y) { return Canvas2_MouseDown(x, y); };
    Canvas2->MouseExit = [this] { Canvas2_MouseExit(); };
    Canvas2->Paint = [this](QPainter& g) { Canvas2_Paint(g); };
    Canvas1->MouseEnter = [this] { Canvas1_MouseEnter(); };
    Canvas1->MouseDown = [this](int x, int y) { return Canvas1_MouseDown(x, y); };
    Canvas1->MouseExit = [this] { Canvas1_MouseExit(); };
    Canvas1->Paint = [this](QPainter& g) { Canvas1_Paint(g); };
    Canvas0->MouseEnter = [this] { Canvas0_MouseEnter(); };
    Canvas0->MouseDown = [this](int x, int y) { return Canvas0_MouseDown(x, y); };
    Canvas0->MouseExit = [this] { Canvas0_MouseExit(); };
    Canvas0->Paint = [this](QPainter& g) { Canvas0_Paint(g); };

    const QFont text = GameFont(kPrintFont, 18, false);
    Label1 = MakeLabel(this, "Label1", {315, 67, 366, 20},
                       QStringLiteral("Mots et phrases avec majuscules ou accents"), text, Qt::AlignLeft);
    LabelDifficulty1 = MakeLabel(this, "LabelDifficulty1", {315, 211, 422, 20},
                                 QStringLiteral("Mots et Phrases simples sans majuscules ni accents"), text,
                                 Qt::AlignLeft);
    LabelDifficulty0 = MakeLabel(this, "LabelDifficulty0", {315, 348, 246, 20},
                                 QStringLiteral("Mots simples et sans accents"), text, Qt::AlignLeft);
    // Both letter labels show the same "A", in the print font and the script font. The accessible
    // names tell them apart for a screen reader.
    Labelimp = MakeLabel(this, "Labelimp", {40, 99, 100, 100}, QStringLiteral("A"), GameFont(kPrintFont, 56),
                         Qt::AlignHCenter);
    Labelimp->setAccessibleName(QStringLiteral("Lettres d'imprimerie"));
    Labelcalli = MakeLabel(this, "Labelcalli", {40, 236, 100, 100}, QStringLiteral("A"), GameFont(kScriptFont, 56),
                           Qt::AlignHCenter);
    Labelcalli->setAccessibleName(QStringLiteral("Lettres attachées"));
    LabelNbrPhrases = MakeLabel(this, "LabelNbrPhrases", {200, 455, 275, 20},
                                QStringLiteral("Nombres de phrases par exercice:"), text, Qt::AlignRight);
    // The "15" is only a starting text; Init and the plus and minus handlers replace it with
    // NbrPhrasesMax.
    Label2 = MakeLabel(this, "Label2", {487, 441, 59, 52}, QStringLiteral("15"), GameFont(kPrintFont, 45, false),
                       Qt::AlignHCenter);
    // "+" sits just above the number (its bottom, 447, overlaps the number's top, 441) and "-"
    // sits just below it (494, after the number's bottom at 493). Both are 16 wide at 507, near
    // the middle of the number's box, 487 to 546.
    LabelPlus = MakeLabel(this, "LabelPlus", {507, 420, 16, 27}, QStringLiteral("+"), GameFont(kPrintFont, 20),
                          Qt::AlignHCenter, Qt::red);
    LabelPlus->setAccessibleName(QStringLiteral("Plus de phrases"));
    LabelMoins = MakeLabel(this, "LabelMoins", {507, 494, 16, 20}, QStringLiteral("-"), GameFont(kPrintFont, 20),
                           Qt::AlignHCenter, Qt::red);
    LabelMoins->setAccessibleName(QStringLiteral("Moins de phrases"));

    // The letter labels get sounds on enter and exit; plus and minus react only to a press.
    Labelimp->MouseEnter = [this] { Labelimp_MouseEnter(); };
    Labelimp->MouseExit = [this] { Labelimp_MouseExit(); };
    Labelimp->MouseDown = [this](int x, int y) { return Labelimp_MouseDown(x, y); };
    Labelcalli->MouseDown = [this](int x, int y) { return Labelcalli_MouseDown(x, y); };
    Labelcalli->MouseExit = [this] { Labelcalli_MouseExit(); };
    Labelcalli->MouseEnter = [this] { Labelcalli_MouseEnter(); };
    LabelPlus->MouseDown = [this](int x, int y) { return LabelPlus_MouseDown(x, y); };
    LabelMoins->MouseDown = [this](int x, int y) { return LabelMoins_MouseDown(x, y); };
}

// ---- leaving ----------------------------------------------------------------

void WChoseDifficulty::PBOk_Action()
{
    IsOk = true;
    // Ok also makes the main window's first picture visible before the dialog hides.
    MWInstance()->CanvasFirstimage->setVisible(true);
    hide();
}

void WChoseDifficulty::PBCancel_Action()
{
    // Cancel only clears IsOk: DifficultyLevel, FonteChoice and NbrPhrasesMax keep whatever the
    // clicks set while the window was open.
    IsOk = false;
    hide();
}

void WChoseDifficulty::reject()
{
    // Esc and the close box: as Cancel.
    PBCancel_Action();
}

void WChoseDifficulty::ShowModal()
{
    // When the program is quitting, the call returns at once and the window never shows.
    if (IsQuitting())
        return;
    // exec blocks until the dialog is hidden, and hiding a QDialog ends its exec loop.
    exec();
}

bool WChoseDifficulty::event(QEvent* event)
{
    // The window system's activation comes when it comes: one that arrives
    // once Ok or Cancel has hidden the window (a busy machine) must not undo
    // the answer.
    if ((event->type() == QEvent::WindowActivate && isVisible()) || event->type() == QEvent::Show)
        Event_Activate();
    // The base class still handles every event, including the ones that triggered Event_Activate.
    return QDialog::event(event);
}

void WChoseDifficulty::Event_Activate()
{
    // The button height and the captions come from shared values, so they can change between
    // showings.
    PBOk->resize(PBOk->width(), ControlHeight);
    PBCancel->resize(PBCancel->width(), ControlHeight);
    PBOk->setText(OkText);
    PBCancel->setText(CancelText);
    // Cancel first takes Ok's row, then each button goes 20 pixels from its side. With a width of
    // 757 and Cancel 120 wide, Cancel lands at 757 - 20 - 120 = 617.
    PBCancel->move(PBCancel->x(), PBOk->y());
    PBOk->move(20, PBOk->y());
    PBCancel->move(width() - 20 - PBCancel->width(), PBCancel->y());
    setWindowTitle(QStringLiteral("Choix de la difficulté"));
    // The answer starts as no at every showing; only Ok turns it to yes.
    IsOk = false;
}

void WChoseDifficulty::Init()
{
    // Invalidating all three pictures makes each Paint run again, so the red frame moves to the
    // newly chosen level.
    Canvas0->Invalidate(true);
    Canvas1->Invalidate(true);
    Canvas2->Invalidate(true);
    // A FonteChoice other than 0 or 1 leaves both letter colours as they were.
    if (FonteChoice == 0) {
        SetTextColor(Labelimp, Qt::red);
        SetTextColor(Labelcalli, Qt::black);
    } else if (FonteChoice == 1) {
        SetTextColor(Labelimp, Qt::black);
        SetTextColor(Labelcalli, Qt::red);
    }
    MoviePlayer* movie = MWInstance()->MoviePlayer1;
    // The movie is stopped and hidden only when it is showing.
    if (movie->isVisible()) {
        movie->Stop();
        movie->setVisible(false);
    }
    Label2->setText(Str(NbrPhrasesMax));
}

// ---- the level pictures ---------------------------------------------------------

void WChoseDifficulty::PaintLevel(QPainter& g, Canvas* canvas, qint32 level)
{
    // Only the picture whose level equals DifficultyLevel gets a red frame; the others show their
    // backdrop alone.
    if (DifficultyLevel != level)
        return;
    game::DrawFrame(g, canvas, Qt::red);
}

void WChoseDifficulty::StopLevelSounds()
{
    // All three level sounds stop, so leaving any picture silences whichever sound started.
    Sound_garnement()->Stop();
    Sound_grandgarcon()->Stop();
    Sound_bambin()->Stop();
}

void WChoseDifficulty::Canvas2_MouseEnter()
{
    Sound_grandgarcon()->Play();
}

bool WChoseDifficulty::Canvas2_MouseDown(int, int)
{
    // The press coordinates are ignored; any press on the picture selects level 2.
    DifficultyLevel = 2;
    Init();
    return false;
}

void WChoseDifficulty::Canvas2_MouseExit()
{
    StopLevelSounds();
}

void WChoseDifficulty::Canvas2_Paint(QPainter& g)
{
    PaintLevel(g, Canvas2, 2);
}

void WChoseDifficulty::Canvas1_MouseEnter()
{
    Sound_garnement()->Play();
}

bool WChoseDifficulty::Canvas1_MouseDown(int, int)
{
    DifficultyLevel = 1;
    Init();
    return false;
}

void WChoseDifficulty::Canvas1_MouseExit()
{
    StopLevelSounds();
}

void WChoseDifficulty::Canvas1_Paint(QPainter& g)
{
    PaintLevel(g, Canvas1, 1);
}

void WChoseDifficulty::Canvas0_MouseEnter()
{
    Sound_bambin()->Play();
}

bool WChoseDifficulty::Canvas0_MouseDown(int, int)
{
    DifficultyLevel = 0;
    Init();
    return false;
}

void WChoseDifficulty::Canvas0_MouseExit()
{
    StopLevelSounds();
}

void WChoseDifficulty::Canvas0_Paint(QPainter& g)
{
    PaintLevel(g, Canvas0, 0);
}

// ---- the letters and the number of phrases ----------------------------------------

void WChoseDifficulty::Labelimp_MouseEnter()
{
    Sound_imprimerie()->Play();
}

void WChoseDifficulty::Labelimp_MouseExit()
{
    Sound_imprimerie()->Stop();
}

bool WChoseDifficulty::Labelimp_MouseDown(int, int)
{
    FonteChoice = 0;
    Init();
    return false;
}

bool WChoseDifficulty::Labelcalli_MouseDown(int, int)
{
    FonteChoice = 1;
    Init();
    return false;
}

void WChoseDifficulty::Labelcalli_MouseExit()
{
    Sound_calligraphe()->Stop();
}

void WChoseDifficulty::Labelcalli_MouseEnter()
{
    Sound_calligraphe()->Play();
}

bool WChoseDifficulty::LabelPlus_MouseDown(int, int)
{
    // The count is raised, then held at 10. At 10, the press gives 11 and then 10 again; a count
    // of 15 also becomes 16 and then 10.
    NbrPhrasesMax = NbrPhrasesMax + 1;
    if (NbrPhrasesMax > 10)
        NbrPhrasesMax = 10;
    Label2->setText(Str(NbrPhrasesMax));
    return false;
}

bool WChoseDifficulty::LabelMoins_MouseDown(int, int)
{
    // The count is lowered, then held at 2. At 2, the press gives 1 and then 2 again; a count of 0
    // becomes -1 and then 2.
    NbrPhrasesMax = NbrPhrasesMax - 1;
    if (NbrPhrasesMax < 2)
        NbrPhrasesMax = 2;
    Label2->setText(Str(NbrPhrasesMax));
    return false;
}

WChoseDifficulty* WChoseDifficultyInstance()
{
    // Made again when a test has deleted it, so that each test case can start
    // without it.
    static QPointer<WChoseDifficulty> window;
    // The QPointer turns null when the window is deleted, so the next call builds a new one. The
    // window has no parent.
    if (!window)
        window = new WChoseDifficulty;
    return window;
}
