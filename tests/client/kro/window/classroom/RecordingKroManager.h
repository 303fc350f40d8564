/*
 * A KROManager test double. Login, Logout, JoinClassroom, QuitClassroom and SendGroupTextMessage
 * store their callbacks in call order instead of answering, so the test chooses when and how each
 * one finishes by invoking the stored callback. The join options, the last login's user, the group
 * texts and the group custom data are kept alongside. Other calls do nothing, and GetVYNCCloud
 * hands out whatever the test put in cloud.
 */
#pragma once

#include "KROManager.h"

#include <string>
#include <vector>

// Records the calls of the classroom window's helpers and keeps their results
// for the test to answer by hand.
class RecordingKroManager : public KROManager {
public:
    // Index i of joins belongs to index i of joinOptions, and index i of groupTextResults belongs
    // to index i of groupTexts, since each pair is appended together.
    std::vector<KROCallback> logins;
    std::vector<KROCallback> joins;
    std::vector<KROCallback> quits;
    std::vector<KROCallback> logouts;
    std::vector<KROClassroomOption> joinOptions;
    // Overwritten by each Login; the password argument is not kept.
    std::string userId;
    std::vector<std::string> groupTexts;
    std::vector<KROCallback> groupTextResults;
    std::vector<std::string> groupCustom;
    IVYNCCloud* cloud = nullptr;  // what GetVYNCCloud hands out

    void Init(int32_t, KROCallback) override {}
    void Uninit(KROCallback) override {}
    void Login(const std::string& user, const std::string&, KROCallback callback) override
    {
        userId = user;
        logins.push_back(std::move(callback));
    }
    void Logout(KROCallback callback) override { logouts.push_back(std::move(callback)); }
    void CreateClassroom(int32_t, KROCallback) override {}
    void DestroyClassroom(int32_t, KROCallback) override {}
    void JoinClassroom(const KROClassroomOption& option, KROCallback callback) override
    {
        joinOptions.push_back(option);
        joins.push_back(std::move(callback));
    }
    void QuitClassroom(bool, KROCallback callback) override { quits.push_back(std::move(callback)); }
    void SendTextMessage(const std::string&, const std::string&, KROCallback) override {}
    void SendCustomMessage(const std::string&, const std::string&, KROCallback) override {}
    void SendMessage(const std::string&, const std::string&, KROCallback) override {}
    void SendGroupTextMessage(const std::string& text, KROCallback callback) override
    {
        groupTexts.push_back(text);
        groupTextResults.push_back(std::move(callback));
    }
    // The data is kept but the callback is dropped, so a group custom message never reports a
    // result.
    void SendGroupCustomMessage(const std::string& data, KROCallback) override { groupCustom.push_back(data); }
    void SendGroupMessage(const std::string&, KROCallback) override {}
    // Always null, so code under test gets no whiteboard from this manager.
    SlatrixController* GetBoardController() override { return nullptr; }
    IVYNCCloud* GetVYNCCloud() override { return cloud; }
    void AddMessageListener(KROMessageListener*) override {}
    void RemoveMessageListener(KROMessageListener*) override {}
    void AddEventListener(KROEventListener*) override {}
    void RemoveEventListener(KROEventListener*) override {}
    void AddIMStatusListener(KROIMStatusListener*) override {}
    void RemoveIMStatusListener(KROIMStatusListener*) override {}
    void SendOfflineRecordInfo() override {}
};
