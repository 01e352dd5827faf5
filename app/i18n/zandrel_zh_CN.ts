<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zandrel::CAboutDlg</name>
    <message>
        <source>About Zandrel</source>
        <translation>关于 Zandrel</translation>
    </message>
    <message>
        <source>Zandrel, Version %1</source>
        <translation>Zandrel，版本 %1</translation>
    </message>
    <message>
        <source>Copyright (C) 2026</source>
        <translation>版权所有 (C) 2026</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>zandrel::CZandrelDlg</name>
    <message>
        <source>&amp;About Zandrel...</source>
        <translation>关于 Zandrel(&amp;A)...</translation>
    </message>
</context>
<context>
    <name>zandrel::CCommandLine</name>
    <!-- The usage (an option's description, keyed by its English text) and the errors of the
         command line, one message a line: a new option's help is one more line. Qt does not know
         that a Chinese character takes two columns: a description longer than 24 characters gets
         line breaks of its own, so that the usage fits a terminal 80 columns wide. -->
    <message><source>Zandrel: the chat of a live room in an always-on-top overlay.</source><translation>Zandrel：在置顶的悬浮窗中显示直播间的弹幕。</translation></message>
    <message><source>Web server that tells where the chat server is, as host or host:port (default: the %1 environment variable, else %2).</source><translation>告知弹幕服务器地址的网站服务器，写作“主机”或
“主机:端口”。默认为环境变量 %1
的值，没有则为 %2。</translation></message>
    <message><source>Log a notice per chat line and the join request to standard error, besides the errors and warnings that are logged anyway.</source><translation>除总会写出的错误和警告外，每条弹幕
和加入请求也写到标准错误输出。</translation></message>
    <message><source>Log only errors and warnings to standard error (the default).</source><translation>标准错误输出只写错误和警告（默认）。</translation></message>
    <message><source>--verbose or --quiet, not both</source><translation>--verbose 和 --quiet 只能用一个</translation></message>
    <message><source>Show the running Zandrel's main window (or start one).</source><translation>显示运行中的 Zandrel 的主窗口（没有则启动）。</translation></message>
    <message><source>Lock or unlock the running Zandrel's overlay.</source><translation>锁定或解锁运行中的 Zandrel 的悬浮窗。</translation></message>
    <message><source>Make the running Zandrel (or a new one) join room N.</source><translation>让运行中的 Zandrel（没有则启动）连接直播间 N。</translation></message>
    <message><source>End the running Zandrel's session.</source><translation>让运行中的 Zandrel 断开连接。</translation></message>
    <message><source>not a host or host:port: %1</source><translation>不是“主机”或“主机:端口”：%1</translation></message>
    <message><source>not a room number: %1</source><translation>不是房间号：%1</translation></message>
    <message><source>one of --show, --toggle-lock, --connect and --disconnect at a time</source><translation>--show、--toggle-lock、--connect 和 --disconnect 一次只能用一个</translation></message>
    <message><source>no Zandrel is running</source><translation>没有运行中的 Zandrel</translation></message>
    <message><source>the running Zandrel did not answer</source><translation>运行中的 Zandrel 没有回应</translation></message>
    <message><source>Start even when a Zandrel runs but does not answer (it is stopped or hangs).</source><translation>即使运行中的 Zandrel 没有回应（被暂停
或卡住）也启动一个新的。</translation></message>
    <message><source>Serve the chat page for the stream at http://127.0.0.1:N/ for this run (0: not at all).</source><translation>本次运行在 http://127.0.0.1:N/ 提供直播画面的
弹幕页面（0：不提供）。</translation></message>
    <message><source>not a port from 1024 to 65535, or 0: %1</source><translation>不是 1024 到 65535 之间的端口，也不是 0：%1</translation></message>
    <message><source>a Zandrel is running but not answering; end it, or start another with --new-instance</source><translation>有 Zandrel 正在运行但没有回应；请结束它，或用 --new-instance 另外启动一个</translation></message>
    <message><source>not using %1 for the running Zandrel's socket: %2; set XDG_RUNTIME_DIR to a folder of your own (mode 0700)</source><translation>不使用 %1 存放运行中的 Zandrel 的套接字：%2；请把 XDG_RUNTIME_DIR 设为你自己的文件夹（权限 0700）</translation></message>
    <message><source>it cannot be made (%1)</source><translation>无法创建它（%1）</translation></message>
    <message><source>it is a symbolic link</source><translation>它是符号链接</translation></message>
    <message><source>it is not a folder</source><translation>它不是文件夹</translation></message>
    <message><source>it belongs to user %1</source><translation>它属于用户 %1</translation></message>
    <message><source>its mode is %1, not 0700</source><translation>它的权限是 %1，不是 0700</translation></message>
</context>
</TS>
