#include "quicktest/runcontrol.h"

#include "lumo/inifile.h"
#include "quicktest/config.h"
#include "quicktest/testitems.h"

#include <algorithm>
#include <cstdio>

namespace {

bool isJudgement(int result) { return result == RESULT_PASS || result == RESULT_FAIL; }

}  // namespace

void RunControl::prepare(const TestListBuilder& build)
{
    if (build)
        build(m_list);
    else
        initTestItems(m_list);
    m_shown.assign(static_cast<size_t>(count()), RESULT_UNTESTED);
    m_inRun.assign(static_cast<size_t>(count()), false);
    readRunAll();
}

void RunControl::start()
{
    m_recorder.startRun(m_list, m_screen.log());
    m_runTimer = m_screen.startTimer(kRunDelayMs);
}

void RunControl::screenPainted()
{
    if (m_painted) return;
    m_painted = true;
    m_recordTimer = m_screen.startTimer(1);
}

void RunControl::readRunAll()
{
    IniFile config;
    if (config.open(QUICKTEST_CONFIG_FILE) != 0) return;  // keeps its initial true
    m_runAll = readConfigNumber(config, QUICKTEST_AUTORUN_SECTION, "runall") > 0;
}

// ---- Results

void RunControl::settle(int index, int result, bool byOperator)
{
    m_list.item(index).setResult(result);
    // A run's result is news; outside a run only a change is.
    if (m_inRun[index] || m_shown[index] != result) m_recorder.itemResult(index, result, byOperator);
    m_inRun[index] = false;
    m_shown[index] = result;
    if (index == m_hintIndex) m_hintIndex = -1;
    m_screen.repaintRow(index);
}

void RunControl::endUnjudged(int index)
{
    m_inRun[index] = false;
    // A test that set a result of its own when it started ("ask") gets its last judgement back.
    m_list.item(index).setResult(m_shown[index]);
    m_screen.repaintRow(index);
    m_screen.showStatus(index, RunScreen::Status::NotJudged);
    m_hintIndex = index;
}

void RunControl::showResultStatus(int index)
{
    if (m_shown[index] == RESULT_PASS)
        m_screen.showStatus(index, RunScreen::Status::Passed);
    else if (m_shown[index] == RESULT_FAIL)
        m_screen.showStatus(index, RunScreen::Status::Failed);
}

void RunControl::labelResult()
{
    // The status line asks for a row: that stays until the operator acts.
    if (m_hintIndex >= 0) return;
    const int index = m_screen.currentRow();
    if (m_list.isIndex(index)) showResultStatus(index);
}

// ---- Verdicts

void RunControl::resultFails(int index)
{
    m_screen.showVerdict(false);
    m_recorder.verdictShown(false);
    if (!m_failShown && !m_runAll && m_list.isIndex(index)) m_screen.notify(RunScreen::Notice::ItemFailed, index);
    m_screen.showPowerOff();
    m_failShown = true;
}

void RunControl::allPassedVerdict()
{
    m_screen.showVerdict(true);
    m_recorder.verdictShown(true);
    m_recorder.runStopped();
    if (!m_allPassShown) m_screen.notify(RunScreen::Notice::AllPassed, -1);
    m_allPassShown = true;
}

void RunControl::checkRunNext()
{
    bool allTested = true, noFailure = true, allPassed = true;
    for (int i = 0; i < count(); ++i) {
        allTested = allTested && m_list.item(i).getTested();
        noFailure = noFailure && m_shown[i] != RESULT_FAIL;
        allPassed = allPassed && m_shown[i] == RESULT_PASS;
    }
    if (!allTested && (m_runAll || noFailure)) {
        restartRunTimer();
        return;
    }
    if (allPassed)
        allPassedVerdict();
    else
        runStopped();
}

bool RunControl::idle() const { return m_runTimer == 0 && !m_busy && !waitingForAnswer() && m_pending.empty(); }

void RunControl::runStopped()
{
    if (!idle() || count() == 0) return;
    m_recorder.runStopped();
    if (std::all_of(m_shown.begin(), m_shown.end(), [](int result) { return result == RESULT_PASS; })) {
        allPassedVerdict();
        return;
    }
    // A failure says why by itself: the red verdict and row.
    if (std::find(m_shown.begin(), m_shown.end(), RESULT_FAIL) != m_shown.end()) return;
    const auto first = std::find_if(m_shown.begin(), m_shown.end(), [](int result) { return result != RESULT_PASS; });
    m_hintIndex = static_cast<int>(first - m_shown.begin());
    m_screen.showStatus(m_hintIndex, RunScreen::Status::NotJudged);
}

// ---- The run

void RunControl::updateLock() { m_screen.lockRows(!takesChoices()); }

void RunControl::restartRunTimer()
{
    stopRunTimer();
    m_runTimer = m_screen.startTimer(kRunDelayMs);
}

void RunControl::stopRunTimer()
{
    if (m_runTimer != 0) m_screen.stopTimer(m_runTimer);
    m_runTimer = 0;
}

void RunControl::clickItemExec(int index)
{
    if (!m_list.isIndex(index)) return;
    // The run's first line before anything of the item's, its messages included.
    m_recorder.recordStart();
    if (++m_nextIndex == count()) m_screen.showPowerOff();
    std::printf("auto run %d \n", m_nextIndex);

    m_busy = true;
    m_hintIndex = -1;
    // A new run of an item replaces one that was still to report its end.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), index), m_pending.end());
    TestItem& item = m_list.item(index);
    m_screen.selectRow(index);
    updateLock();
    m_screen.clearLog();
    m_screen.showStatus(index, RunScreen::Status::Running);
    // The test blocks the loop while it runs: show now which one it is.
    m_screen.showNow();

    m_recorder.itemStarted(index);
    m_inRun[index] = true;
    const int code = item.execute(m_recorder.log());
    item.setTested(true);
    switch (code) {
    case TEST_PASSED:
    case TEST_FAILED: {
        const int result = code == TEST_PASSED ? RESULT_PASS : RESULT_FAIL;
        settle(index, result, false);
        showResultStatus(index);
        m_busy = false;
        m_screen.showNow();
        if (result == RESULT_PASS || m_runAll) {
            if (result == RESULT_FAIL) resultFails(index);
            checkRunNext();
        } else {
            m_nextIndex = index;
            stopRunTimer();
            askRetest(index);
        }
        break;
    }
    case TEST_ASK:
        askConfirmation(index);
        break;
    default:
        if (code == TEST_STARTED) {
            m_busy = false;
            // It may have judged itself already: the mouse test finds a mouse that is there.
            if (isJudgement(item.getResult())) {
                settle(index, item.getResult(), false);
                showResultStatus(index);
            }
        } else {
            m_pending.push_back(index);
        }
        if (item.isAutoRun()) checkRunNext();
        break;
    }
    updateLock();
    m_screen.repaintAll();
}

void RunControl::onTimer(int id)
{
    if (id != 0 && id == m_recordTimer) {
        m_screen.stopTimer(m_recordTimer);
        m_recordTimer = 0;
        m_recorder.recordStart();
        return;
    }
    if (id == 0 || id != m_runTimer) return;
    stopRunTimer();
    // Only the answer ends the wait, and it schedules what comes next.
    if (waitingForAnswer()) return;
    if (m_nextIndex < count())
        clickItemExec(m_nextIndex);
    else
        runStopped();
}

void RunControl::rowChosen(int index)
{
    if (takesChoices()) clickItemExec(index);
}

void RunControl::nextPressed()
{
    if (!takesChoices()) return;
    int next = m_screen.currentRow() + 1;
    if (next >= count()) next = 0;
    clickItemExec(next);
}

void RunControl::powerOffPressed()
{
    m_recorder.poweringOff();
    m_screen.powerOff();
}

// ---- Questions

void RunControl::askConfirmation(int index)
{
    const int number = ++m_questionCount;
    if (m_screen.ask(RunScreen::Question::Confirm, index, number)) {
        m_question = QuestionUp{number, RunScreen::Question::Confirm, index};
        return;
    }
    // A question that cannot be shown cannot be answered.
    m_busy = false;
    endUnjudged(index);
}

void RunControl::askRetest(int index)
{
    const int number = ++m_questionCount;
    if (m_screen.ask(RunScreen::Question::Retest, index, number))
        m_question = QuestionUp{number, RunScreen::Question::Retest, index};
}

void RunControl::answered(int command)
{
    const bool confirm = command == CMD_CONFIRM_YES || command == CMD_CONFIRM_NO;
    const bool retest = command == CMD_RETEST_YES || command == CMD_RETEST_NO;
    if (!waitingForAnswer() || (!confirm && !retest)) return;
    if (confirm != (m_question.kind == RunScreen::Question::Confirm)) return;
    const int index = m_question.index;
    m_question = QuestionUp{};
    // The answer is about this row, whichever row the operator touched while the box was up.
    m_screen.selectRow(index);
    if (confirm) {
        const bool yes = command == CMD_CONFIRM_YES;
        m_busy = false;
        settle(index, yes ? RESULT_PASS : RESULT_FAIL, true);
        if (!yes) resultFails(index);
        m_screen.closePicture();
        showResultStatus(index);
        if (m_runAll || yes) checkRunNext();
    } else if (command == CMD_RETEST_YES) {
        m_nextIndex = index;
        restartRunTimer();
    } else {
        resultFails(index);
    }
    endQuestion();
}

void RunControl::questionClosed(int number)
{
    // An answered question's news comes after its answer, which has ended the question already.
    if (number == 0 || number != m_question.number) return;
    const QuestionUp question = m_question;
    m_question = QuestionUp{};
    if (question.kind == RunScreen::Question::Confirm) {
        m_busy = false;
        m_screen.closePicture();
        endUnjudged(question.index);
    }
    // A re-test question closed leaves the failure as it is, on the status line and the row.
    endQuestion();
}

void RunControl::endQuestion()
{
    updateLock();
    if (m_finishedWhileAsking) {
        m_finishedWhileAsking = false;
        testFinished();
    }
}

// ---- Tests that end later

void RunControl::testFinished()
{
    // Acted on once the question is answered: an item started meanwhile would take the answer.
    if (waitingForAnswer()) {
        m_finishedWhileAsking = m_finishedWhileAsking || !m_pending.empty();
        return;
    }
    // Nobody waits for it: a stray datagram or a test's second word.
    if (m_pending.empty()) return;
    const int index = m_pending.front();
    m_pending.pop_front();
    // Another test still to report its end holds the run; its end decides what comes next.
    const bool anotherRuns = m_busy && !m_pending.empty();
    if (m_pending.empty()) m_busy = false;

    const int result = m_list.item(index).getResult();
    if (!isJudgement(result)) {
        endUnjudged(index);
        if (!anotherRuns) checkRunNext();
    } else {
        settle(index, result, false);
        showResultStatus(index);
        if (anotherRuns) {
            if (result == RESULT_FAIL) resultFails(index);
        } else if (result == RESULT_FAIL && !m_runAll) {
            askRetest(index);
        } else {
            if (result == RESULT_FAIL) resultFails(index);
            checkRunNext();
        }
    }
    updateLock();
}

void RunControl::itemReported(const TestItem* item)
{
    const int index = m_list.indexOf(item);
    // Before its first run its own run will find what it reports; a run that waits for its end or
    // its answer ends by that.
    if (index < 0 || !item->getTested()) return;
    if (std::find(m_pending.begin(), m_pending.end(), index) != m_pending.end()) return;
    if (waitingForAnswer() && m_question.kind == RunScreen::Question::Confirm && m_question.index == index) return;
    const int result = item->getResult();
    if (!isJudgement(result) || (!m_inRun[index] && m_shown[index] == result)) return;

    settle(index, result, false);
    if (result == RESULT_FAIL) resultFails(index);
    if (index == m_screen.currentRow() && takesChoices() && m_hintIndex < 0) showResultStatus(index);
    runStopped();
}
