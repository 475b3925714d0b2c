#pragma once

class QFileDialog;
class TArhive;
class TAttentionForm;
class TCenCountForm;
class TChangeQntForm;
class TClientInfoForm;
class TDbServiceForm;
class TInformationForm;
class TInputForm;
class TLoadOrderForm;
class TOrderForm;
class TProgressForm;
class TProgressSertForm;

// The main window's dialogs: children of the window, made by it, each given what it works with; null until made.
struct MainDialogs {
    TOrderForm* OrderForm = nullptr;             // "Текущий заказ"
    TAttentionForm* AttentionForm = nullptr;     // the warning before an order is sent
    TClientInfoForm* ClientInfoForm = nullptr;   // "О клиенте"
    TLoadOrderForm* LoadOrderForm = nullptr;     // "Загрузка заказа"
    TChangeQntForm* ChangeQntForm = nullptr;     // its "Выбор количества"
    TDbServiceForm* DbServiceForm = nullptr;     // "Обслуживание Базы Данных"
    TInformationForm* InformationForm = nullptr; // "О программе"
    TProgressForm* ProgressForm = nullptr;       // progress of the invoice export
    TArhive* Arhive = nullptr;                   // "Архив Цен по товару"
    TProgressSertForm* ProgressSertForm = nullptr;
    TInputForm* InputForm = nullptr;       // "Ввод цены"
    TCenCountForm* CenCountForm = nullptr; // "Количество ценников"
    QFileDialog* OpenDialog1 = nullptr;    // the direct order import's file, made on first use
    QFileDialog* SaveDialog1 = nullptr;    // the exports' file
};
