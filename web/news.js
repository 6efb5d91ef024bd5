// The update check and the news bar (first version follows).
