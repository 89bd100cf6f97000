// A phrase's turn, in the order it runs: the phrase drawn, shown and spoken;
// each of its characters asked; every change of the input field judged (a
// right key, a wrong key with its spoken error); the reward for a finished
// phrase; then the end of the game and playing again.

#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "game/GameFonts.h"
#include "game/GameSupport.h"
#include "game/Keystroke.h"
#include "game/MW.h"
#include "game/MainWindowLayout.h"
#include "game/WCongratule.h"
#include "platform/Quit.h"
#include "platform/TextFit.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/Label.h"
#include "platform/Movie.h"
#include "platform/Services.h"
#include "platform/Wait.h"
#include "platform/WaitGate.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using game::PlayToEnd;

namespace {
// A phrase that the draw may still give: its level is not above the
// difficulty and it has not been drawn in this game.
bool AnyPhraseLeft()
{
    for (int i = 0; i < PhraseTexts.size(); ++i) {
        if (i < PhraseLevels.size() && PhraseLevels[i] <= Difficulty && i < PhraseDone.size() && !PhraseDone[i])
            return true;
    }
    return false;
}

// The field gets text, with the caret after its last character.
void SetField(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
    field->setCursorPosition(int(field->text().size()));
}
} // namespace

// ---- the phrase drawn and presented ----------------------------------------

void MW::DoScanPhrase()
{
    // Whatever follows, the field is blocked and the focus away from it.
    SetTextSize(TFInput, 66);
    FocusAway();
    TFInputBlocked = true;
    // The keys typed for the phrase before go with it: those still held for
    // replay (typed while the click on the orange arrow or on play again, or
    // the phrase's last key, waited its turn) are dropped, and those typed
    // from now on meet the blocked field or the focus sink, which throw them
    // away, until the next phrase asks its first character. Held clicks and
    // commands keep their turn.
    WaitGate::DropHeldKeys();
    LabelWelcome->setText(QString());
    TFInput->SetFitText(QString());

    // The game goes on while it has phrases to give. It also ends when no
    // phrase allowed at this difficulty is left undrawn (only possible with
    // settings the difficulty window does not offer), instead of drawing for
    // ever.
    GameRunning = NbrPhrases < NbrPhrasesMax;
    if (GameRunning && !AnyPhraseLeft())
        GameRunning = false;
    if (!GameRunning) {
        EndGame();
        return;
    }

    // A random phrase, not drawn yet, whose level is allowed; one of too high
    // a level is marked and passed over.
    for (;;) {
        ThisPhrase = AuHazard->InRange(0, qint32(PhraseTexts.size()) - 1);
        if (PhraseLevels.value(ThisPhrase) > Difficulty)
            PhraseDone[ThisPhrase] = true;
        if (!PhraseDone.value(ThisPhrase))
            break;
    }
    PhraseDone[ThisPhrase] = true;
    CanvasReplay->setVisible(true);
    TFInput->setText(QString());
    LockedText.clear();
    LabelAskChar->setText(QString());
    DisLaPhrase();
    Longueur = CharacterCount(PhraseTexts.value(ThisPhrase));
    Index = 1;
    ++NbrPhrases;
    AskChar();
    TFCanChange = true;
}

void MW::DisLaPhrase()
{
    if (!GameRunning)
        return;
    LabelWelcome->setText(PhraseTexts.value(ThisPhrase));
    // The field shows the phrase typed at the size that shows it whole.
    TFInput->SetFitText(LabelWelcome->text());
    Refresh(true);
    PlayToEnd(Sound_startphrase());
    if (GameRunning)
        PlayToEnd(PhraseSounds->Value(ThisPhrase));
}

// ---- each character asked -----------------------------------------------------

bool MW::AskChar()
{
    if (!GameRunning)
        return true;
    FocusAway();
    bool finished = true;
    if (Index <= Longueur) {
        Code = CodeAt(PhraseTexts.value(ThisPhrase), Index);
        WaitTicks(30);
        TypeChar();
        finished = false;
    }
    TFInput->setFocus();
    TFInputBlocked = false;
    TFInput->setCursorPosition(int(TFInput->text().size()));
    return finished;
}

void MW::TypeChar()
{
    if (!GameRunning)
        return;
    try {
        CharSounds->Value(Code)->Play();
        LabelAskChar->setText(CharacterOf(Code));
    } catch (...) {
        // No sound for this character: a beep, and the character is not
        // shown; the check still expects it.
        Beep();
    }
}

// ---- every change of the field judged ----------------------------------------------

// The field always holds the phrase's characters typed right so far, and,
// only while a wrong key is answered, that key.
void MW::TFInput_TextChange()
{
    if (!GameRunning)
        return; // outside a game the field is not watched
    if (TFInputBlocked) {
        TFInput->setText(QString()); // a phrase is being presented
        return;
    }
    if (!TFCanChange) {
        // An error is being spoken, or the phrase is finished: the change is
        // undone.
        SetField(TFInput, LockedText);
        return;
    }

    const QString held = LeftCharacters(PhraseTexts.value(ThisPhrase), Index - 1);
    const Keystroke key = JudgeChange(held, TFInput->text(), Code);
    switch (key.verdict) {
    case Keystroke::Verdict::Nothing:
        return;
    case Keystroke::Verdict::NoKey:
        // A deletion or a paste is not a key: the field gets back what it
        // held, and that is all. It is not answered as a wrong key: the
        // spoken error names the character typed and the one expected, and
        // a deletion types no character, while a paste's characters were
        // not typed one by one; naming one of them would tell the child of
        // a key never pressed.
        SetField(TFInput, held);
        return;
    case Keystroke::Verdict::Right: {
        CanvasError->setVisible(false);
        ++Index;
        click()->Play();
        // The key where it belongs, at the end, whatever the caret's place.
        SetField(TFInput, held + CharacterOf(key.typed));
        if (!AskChar())
            return;
        // The phrase is finished. Until the next phrase the field takes
        // nothing: a change is undone, so the last key typed again is no
        // second reward.
        TFCanChange = false;
        LockedText = TFInput->text();
        Reward();
        return;
    }
    case Keystroke::Verdict::Wrong:
        break;
    }

    // A wrong key: shown at the end of the field, spoken, then taken away.
    // It is answered once: the keys the child typed ahead after it count as
    // typed during the answer, and are thrown away like those.
    TFCanChange = false;
    WaitGate::DropHeldKeys();
    LockedText = held;
    SetField(TFInput, held + CharacterOf(key.typed));
    ShowError(CharacterOf(key.typed));
    Refresh(true);
    PlayToEnd(Sound_error());
    try {
        PlayToEnd(CharSounds->Value(key.typed));
        PlayToEnd(Sound_insteadof());
        PlayToEnd(CharSounds->Value(Code));
        SetField(TFInput, LockedText);
        TFCanChange = true;
    } catch (...) {
        // A character without a sound: the phrase is abandoned for the next
        // one (or the end of the game).
        DoScanPhrase();
    }
}

void MW::ShowError(const QString& ch)
{
    QPixmap& picture = CanvasError->Backdrop();
    if (picture.isNull())
        throw NilObjectException(QStringLiteral("The error picture has no backdrop"));
    {
        QPainter g(&picture);
        g.drawPixmap(0, 0, Erreur128x128().Pixmap());
        g.setFont(GameFont(kPrintFont, 56, true));
        g.setPen(Qt::black);
        const int w = int(QFontMetricsF(g.font()).horizontalAdvance(ch));
        const int x = int((CanvasError->width() - w) / 2.0);
        const int y = int(CanvasError->height() / 2.0 + 15);
        // A space typed is seen as the mark the expected-character label
        // shows for one.
        if (ch == QLatin1String(" "))
            DrawBlankMark(g, g.font(), CanvasError->width() / 2.0, y);
        else
            g.drawText(x, y, ch);
    }
    CanvasError->Invalidate(true);
    CanvasError->setVisible(true);
}

// ---- the reward --------------------------------------------------------------------

void MW::Reward()
{
    LabelAskChar->setText(QString());
    WaitTicks(60);
    applause()->Play(); // heard while the reward window shows
    WCongratule* reward = WCongratuleInstance();
    reward->LabelCongratule->setText(BravoText);
    // Above the phrase, centred between its left edge and the window's right
    // edge, on screen.
    const QPoint phrase = LabelWelcome->mapToGlobal(QPoint(0, 0));
    const int areaRight = PlayArea()->mapToGlobal(QPoint(0, 0)).x() + PlayWidth();
    reward->PlaceAbove(phrase.y(), phrase.x(), areaRight);
    reward->Init();
    reward->ShowModal();
    // The reward window has no parent: as it goes, a window manager may give
    // the keyboard to nobody (openbox leaves it to the desktop), and neither
    // the child's keys nor Ctrl+Q would reach the game until a click.
    if (!IsQuitting())
        activateWindow();
    AutreImage();
    ClavierTempere()->PlayLooping();
    if (NbrPhrases == NbrPhrasesMax)
        DoScanPhrase(); // the game's last phrase: the end of the game
    else
        PlayToEnd(Sound_gonext()); // the arrow draws the next phrase
}

void MW::AutreImage()
{
    // A key from 1 to the last: key 0 is the picture that the layout draws.
    const qint32 last = RewardPictures->Count() - 1;
    if (last < 1)
        return;
    const qint32 drawn = AuHazard->InRange(1, last);
    // A damaged installation may have lost the picture drawn (it was named
    // at start, or is named when its pixels do not decode): the next one that
    // is there is shown instead. With none left the area keeps what it shows,
    // and the reward goes on without a new picture.
    // The pixels are read for this drawing alone: the full-size picture is
    // not kept once the canvas has it at its own size.
    Picture picture;
    QImage pixels;
    for (qint32 i = 0; i < last && pixels.isNull(); ++i) {
        picture = RewardPictures->Value(1 + (drawn - 1 + i) % last);
        if (!picture.IsNull() && picture.Height() > 0)
            pixels = picture.Image();
    }
    if (pixels.isNull())
        return;
    const int height = CanvasFirstimage->height();
    const int width = std::max(int(height * (double(picture.Width()) / picture.Height())), 0);
    const int left = CentredLeft(LabelWelcome->x(), PlayWidth(), width);
    CanvasFirstimage->setGeometry(left, CanvasFirstimage->y(), width, height);
    QPixmap backdrop(std::max(width, 1), std::max(height, 1));
    backdrop.fill(Qt::transparent);
    {
        QPainter g(&backdrop);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.drawImage(QRect(0, 0, width, height), pixels);
    }
    CanvasFirstimage->SetBackdrop(backdrop);
}

// ---- the end of the game and playing again -------------------------------------------

void MW::EndGame()
{
    SetTextSize(TFInput, 32);
    TFInput->setText(AllDoneText);
    TFInput->deselect();
    Refresh(true);
    CanvasRejoue->setEnabled(false);
    PlayToEnd(Sound_bravo());
    LabelAskChar->setText(QString());
    ClavierTempere()->Stop();
    CanvasRejoue->setEnabled(true);
    CanvasRejoue->setVisible(true);
    Refresh(true);
    PlayToEnd(Sound_toreplay());
    PlayToEnd(Sound_pourqitter());
    if (!MovieAllowed)
        return;
    // The demonstration movie in the picture's place, centred between the
    // phrase's left edge and the window's right edge; on a narrow window
    // (800 x 600), where it would cover half of the play-again button, it is
    // centred between the phrase's left edge and that button. The picture
    // gives way once the movie shows its first picture
    // (MoviePlayer1_FirstPicture): a movie that cannot play (its file
    // missing or damaged, or its playback failing before it has shown
    // anything) leaves the picture in place rather than an empty hole above
    // the end text.
    const int height = std::max(TFInput->y() - 20, 0);
    const int width =
        DemoMovieHeight > 0 ? std::max(int(height * (double(DemoMovieWidth) / DemoMovieHeight)), 0) : 0;
    const int left = int(LabelWelcome->x() + (PlayWidth() - LabelWelcome->x() - width) / 2.0);
    MoviePlayer1->setGeometry(PlaceEndMovie(QRect(left, 14, width, height), LabelWelcome->x(),
                                            CanvasRejoue->geometry(), PlayArea()->size()));
    // Without a movie the player would show nothing: it stays hidden.
    if (MoviePlayer1->Movie())
        MoviePlayer1->setVisible(true);
    MoviePlayer1->SetVolume(35);
    MoviePlayer1->Play();
}

void MW::MoviePlayer1_FirstPicture()
{
    CanvasFirstimage->setVisible(false);
    // A wrong-key picture left from the game, where the window put it beside
    // the cartoon, goes with the cartoon rather than peep out from behind
    // the movie.
    if (CanvasError->geometry().intersects(MoviePlayer1->geometry()))
        CanvasError->setVisible(false);
}

void MW::MoviePlayer1_Ended()
{
    // A movie that ended without a picture (its playback failed before it
    // showed one) has left the cartoon in place: its player goes again.
    if (!MoviePlayer1->HasPicture())
        MoviePlayer1->setVisible(false);
}

void MW::RestartGame()
{
    PhraseDone.fill(false);
    TFInput->setText(QString());
    GameRunning = true;
    NbrPhrases = 0;
    CanvasRejoue->setVisible(false);
    DoScanPhrase();
}
