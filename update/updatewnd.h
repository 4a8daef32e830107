// The update progress screen (startup type 7): a header with an optional logo and the title, a
// scrolling list of log lines, a progress bar with its percentage, and a line of information. The
// system updater feeds it through the autorun channel, in messages 0x2003 whose first parameter
// says what they carry:
//   1 a log line   2 the title   3 the percentage (second parameter)   4 the end   5 information
// Texts arrive in GBK and are shown in UTF-8. One second after the last type 4 message the window
// removes the socket file, blacks out the screen and ends the loop.
#pragma once

#include "lumo/bitmap.h"
#include "lumo/dynarray.h"
#include "lumo/label.h"
#include "lumo/wnd.h"
#include "widgets/gridsupplier.h"
#include "widgets/qorprogresswnd.h"
#include "widgets/qorsmoothgrid.h"

#include <memory>

class UpdateWnd : public MainWndBase, public GridSupplier {
public:
    static constexpr int kExitDelayMs = 1000;

    UpdateWnd() = default;
    ~UpdateWnd() override;

    // The window over the whole screen (id 101) with its children; the result of
    // MainWndBase::create.
    int create();

    int handleMessage(LUMOMessage& msg) override;
    int onPaint() override;
    int onDrawBackground(DC& dc, const Rect& rect, WndBase* wnd) override;
    int onTimer(int id) override;

    int getItemCount() override;
    int drawItem(DC& dc, const Rect& rc, int index, unsigned state) override;
    bool drawsOpaqueItems() const override { return true; }

    // What the screen is made of, for those who look at it.
    const Label& titleLabel() const { return *m_titleLabel; }
    const Label& percentLabel() const { return *m_percentLabel; }
    const Label& infoLabel() const { return *m_infoLabel; }
    const QorProgressWnd& progress() const { return *m_progress; }
    const QorSmoothGrid& grid() const { return *m_grid; }
    const Rect& logoRect() const { return m_logoRect; }
    // A log line (UTF-8), 0 <= index < getItemCount().
    const char* line(int index) const { return m_lines[index]; }

private:
    void loadLogo(int screenHeight);
    Label* createLabel(const Rect& rect, Color textColor, const char* fontName);
    void onReport(int type, int number, const char* text);
    void addLine(const char* gbk);
    void setPercent(int percent);
    void scheduleExit();
    void exitNow();

    TDynArray<char*> m_lines;  // each malloc'd, freed with the window
    Label* m_titleLabel = nullptr;
    Label* m_percentLabel = nullptr;
    std::unique_ptr<Bitmap> m_logo;
    Label* m_infoLabel = nullptr;
    QorProgressWnd* m_progress = nullptr;
    QorSmoothGrid* m_grid = nullptr;
    Rect m_logoRect;
    Rect m_headRect;
    bool m_exiting = false;
    int m_exitTimer = 0;
};
