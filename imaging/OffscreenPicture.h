#pragma once
// Views that show an offscreen world (GWorld) fitted into their extent,
// proportions kept, centred.
//
// TOffscreenPicture enlarges through a linear resample (QuickDraw scaling
// up looks blocky) unless it draws for printing, and shrinks with one
// QuickDraw copy. It disposes its world when it owns it (the default;
// SetDoDisposeOffscreen(false) for a caller that keeps its own world).
//
// A copy made by Clone shows the same worlds: the view and its copies share
// them, and a world the views own is disposed once, when the last view that
// shows it lets it go, whichever is destroyed first.
// TFramedOffscreenPicture always draws with QuickDraw scaling.

#include "framework/View.h"
#include "graphics/QDTypes.h"

#include <memory>

class TOffscreenPicture : public TView {
public:
    TOffscreenPicture() = default;
    TOffscreenPicture(const TOffscreenPicture&) = default;
    ~TOffscreenPicture() override;
    TOffscreenPicture* Clone() const override { return new TOffscreenPicture(*this); }

    // Lets go of the current world (DisposeOffscreen), shows `world`, redraws.
    void SetOffscreen(GWorldPtr world);
    void SetDoDisposeOffscreen(bool own) { fDisposeOffscreen = own; }
    void SetDrawForPrinting(bool printing) { fDrawForPrinting = printing; }
    // Lets go of the world (disposed when owned and no copy of the view
    // shows it any more; then the view shows none) and of the enlarged copy.
    // Answers the world the view still shows: null when it was owned.
    GWorldPtr DisposeOffscreen();

    GWorldPtr GetOffscreen() const { return fOffscreen; }
    // The enlarged copy of the last draw that needed one (null otherwise).
    GWorldPtr GetScaledCopy() const { return fScaledCopy; }

    void Draw(const CLongRect_AC& area) override;
    // A double click goes on to the superview when that is a cell of the
    // chroma-key order window ('ckvw'), which edits its template; any other
    // click does nothing here.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

protected:
    // The rectangle (local coordinates) the world is drawn into; empty
    // without a world.
    CLongRect_AC FittedRect() const;

    GWorldPtr fOffscreen { nullptr };
    GWorldPtr fScaledCopy { nullptr };
    bool fDisposeOffscreen { true };
    bool fDrawForPrinting { false };

private:
    // One world shared by a view and its copies; disposed with the last
    // holder when any view that owned it let it go.
    struct SharedWorld;
    std::shared_ptr<SharedWorld> fOffscreenShare;
    std::shared_ptr<SharedWorld> fScaledShare;
    static std::shared_ptr<SharedWorld> Share(GWorldPtr world);
    void ReleaseScaledCopy();
};

class TFramedOffscreenPicture : public TOffscreenPicture {
public:
    TFramedOffscreenPicture() = default;
    TFramedOffscreenPicture(const TFramedOffscreenPicture&) = default;
    TFramedOffscreenPicture* Clone() const override { return new TFramedOffscreenPicture(*this); }

    void Draw(const CLongRect_AC& area) override;
};

void RegisterOffscreenPictureClasses();
