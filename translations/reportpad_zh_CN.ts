<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DefaultDatabase</name>
    <message>
        <source>Alias &apos;%1&apos; is already defined in %2 (database %3); nothing was changed.</source>
        <translation>别名“%1”已在 %2 中定义（数据库 %3）；未做任何更改。</translation>
    </message>
    <message>
        <source>Registered the existing database %1 (left as it was)</source>
        <translation>已登记现有数据库 %1（保持原样）</translation>
    </message>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>Created %1 with table %2 and %3 sample rows</source>
        <translation>已创建 %1，其中包含表 %2 和 %3 条示例记录</translation>
    </message>
    <message>
        <source>%1; alias &apos;%2&apos; is defined in %3.</source>
        <translation>%1；别名“%2”已在 %3 中定义。</translation>
    </message>
</context>
<context>
    <name>LayoutCheck</name>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> 等另外 %1 条</translation>
    </message>
    <message>
        <source>&apos;&apos; (ID %1)</source>
        <translation>“”（ID %1）</translation>
    </message>
    <message>
        <source>项目 &apos;%1&apos; (ID %2)</source>
        <translation>项目“%1”（ID %2）</translation>
    </message>
    <message>
        <source>ID %1 (com %2)</source>
        <translation>ID %1（com %2）</translation>
    </message>
    <message>
        <source>ID %1 (项目 &apos;%2&apos;)</source>
        <translation>ID %1（项目“%2”）</translation>
    </message>
    <message>
        <source>1 row prints nothing: %1</source>
        <translation>1 条记录不打印任何内容：%1</translation>
    </message>
    <message>
        <source>%1 rows print nothing: %2</source>
        <translation>%1 条记录不打印任何内容：%2</translation>
    </message>
    <message>
        <source>1 row lies outside the page: %1</source>
        <translation>1 条记录位于页面之外：%1</translation>
    </message>
    <message>
        <source>%1 rows lie outside the page: %2</source>
        <translation>%1 条记录位于页面之外：%2</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>1 row&apos;s text is cut at the paper&apos;s edge: %1</source>
        <translation>1 条记录的文字在纸张边缘被截断：%1</translation>
    </message>
    <message>
        <source>%1 rows&apos; texts are cut at the paper&apos;s edge: %2</source>
        <translation>%1 条记录的文字在纸张边缘被截断：%2</translation>
    </message>
</context>
<context>
    <name>LayoutPage</name>
    <message>
        <source>table %1 is not open</source>
        <translation>表 %1 未打开</translation>
    </message>
    <message>
        <source>ID %1, 项目 &apos;%2&apos;, com %3</source>
        <translation>ID %1，项目 “%2”，com %3</translation>
    </message>
    <message>
        <source>The row with ID %1 is not on the page; nothing was written.</source>
        <translation>ID 为 %1 的记录不在页面上；未写入任何内容。</translation>
    </message>
    <message>
        <source>The row with ID %1 was deleted by another user since the page was built; nothing was written.</source>
        <translation>ID 为 %1 的记录在生成页面后已被其他用户删除；未写入任何内容。</translation>
    </message>
    <message>
        <source>%1; nothing was written</source>
        <translation>%1；未写入任何内容</translation>
    </message>
</context>
<context>
    <name>LayoutTable</name>
    <message>
        <source>The file %1 already exists; a layout database is only made in a new file</source>
        <translation>文件 %1 已存在；布局数据库只能在新文件中创建</translation>
    </message>
    <message>
        <source>Table &apos;%1&apos; already exists in the database of alias &apos;%2&apos;; a layout table is only made where there is none</source>
        <translation>别名“%2”的数据库中已存在表“%1”；布局表只能在没有该表的地方创建</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>%1. To make it with a sample layout database, run &quot;reportpad-db init&quot;; to use another alias configuration file, set REPORTPAD_DB_CONFIG to its path</source>
        <translation>%1。要创建带示例布局数据库的配置，请运行“reportpad-db init”；要使用其他别名配置文件，请将 REPORTPAD_DB_CONFIG 设为该文件的路径</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Table %1 is not open.</source>
        <translation>表 %1 未打开。</translation>
    </message>
    <message>
        <source>Table %1 in %2.</source>
        <translation>表 %1 位于%2。</translation>
    </message>
    <message>
        <source>The connection to the server is lost: changes by other programs do not show until it is back, and the program connects again by itself.</source>
        <translation>与服务器的连接已断开：连接恢复之前，其他程序的更改不会显示；程序会自动重新连接。</translation>
    </message>
    <message>
        <source>Changes by other programs show as they are made.</source>
        <translation>其他程序的更改会自动显示。</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>two sentences</comment>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>The rows cannot be changed: %1.</source>
        <translation>不能修改记录：%1。</translation>
    </message>
</context>
<context>
    <name>reportpad</name>
    <message>
        <source>Usage: reportpad [--help | --version]

Edits the layout table item of the database known under the alias 报表 in a
grid with a record navigator, and shows its rows as text elements on a one-page
A4 report in a preview window (button 打印预览), from which the report can be
zoomed, printed and saved as PDF.

Options:
  --help     show this text and exit
  --version  show the version and exit

The database engine resolves the alias from its configuration file,
$REPORTPAD_DB_CONFIG if set, else
${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini; reportpad-db manages it.
When the variable is not set and that file does not exist yet, the first start
makes the default database, as reportpad-db init does.
</source>
        <translation>用法：reportpad [--help | --version]

在带有记录导航器的表格中编辑别名 报表 所指数据库的布局表 item，
并在预览窗口（按钮 打印预览）中把其中的记录显示为一页 A4 报表上的文本元素，
报表可在预览窗口中缩放、打印和另存为 PDF。

选项：
  --help     显示本帮助并退出
  --version  显示版本并退出

数据库引擎从配置文件解析别名：$REPORTPAD_DB_CONFIG（如已设置），否则为
${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini；该文件由 reportpad-db 管理。
如果未设置该变量且该文件尚不存在，首次启动时会像 reportpad-db init 那样
创建默认数据库。
</translation>
    </message>
</context>
<context>
    <name>reportpad-db</name>
    <message>
        <source>No aliases are defined in %1.</source>
        <translation>%1 中没有定义任何别名。</translation>
    </message>
    <message>
        <source>  (file missing)</source>
        <translation>  （文件不存在）</translation>
    </message>
    <message>
        <source>Alias &apos;%1&apos; now points at %2 (in %3).</source>
        <translation>别名“%1”现在指向 %2（在 %3 中）。</translation>
    </message>
    <message>
        <source>Note: %1 does not exist yet.</source>
        <translation>注意：%1 尚不存在。</translation>
    </message>
    <message>
        <source>no command given; see reportpad-db --help</source>
        <translation>未给出命令；请参阅 reportpad-db --help</translation>
    </message>
    <message>
        <source>wrong number of arguments for &apos;%1&apos;; see reportpad-db --help</source>
        <translation>“%1”的参数个数不对；请参阅 reportpad-db --help</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;; see reportpad-db --help</source>
        <translation>未知的命令“%1”；请参阅 reportpad-db --help</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a setting; write each as key=value</source>
        <translation>“%1”不是设置；每项设置请写成 键=值</translation>
    </message>
    <message>
        <source>a password is not accepted: %1</source>
        <translation>不接受密码：%1</translation>
    </message>
    <message>
        <source>setting &apos;%1&apos; is given twice</source>
        <translation>设置“%1”给出了两次</translation>
    </message>
    <message>
        <source>driver &apos;%1&apos; cannot be set with settings; a sqlite alias is set with: reportpad-db set ALIAS PATH</source>
        <translation>驱动程序“%1”不能用设置项指定；sqlite 别名用以下命令设置：reportpad-db set 别名 路径</translation>
    </message>
    <message>
        <source>unknown setting &apos;%1&apos;; the settings of a %3 alias are driver, %2</source>
        <translation>未知的设置“%1”；%3 别名的设置是 driver、%2</translation>
    </message>
    <message>
        <source>Alias &apos;%1&apos; now names %2 (in %3).</source>
        <translation>别名“%1”现在指向 %2（在 %3 中）。</translation>
    </message>
    <message>
        <source>Drivers, each with the keys its aliases take besides driver:</source>
        <translation>驱动程序，以及各自别名除 driver 之外可用的键：</translation>
    </message>
    <message>
        <source>Usage: reportpad-db COMMAND

Commands:
  list               the aliases of the configuration, with their database files or
                     servers
  set ALIAS PATH     points ALIAS at the database file PATH (made absolute), adding it
                     to the configuration if needed
  set ALIAS driver=postgresql [host=H] [port=P] [dbname=D] [user=U] [sslmode=M]
      [service=S] [target_session_attrs=T] [schema=N]
                     points ALIAS at a database on a PostgreSQL server, its table in
                     schema N (public when left out); other settings left out are the
                     client library&apos;s (its environment, then its defaults). H and P may
                     list a primary and its standbys (host=a,b port=5432,5433): the
                     program then connects to the one that takes writes. No password
                     is kept here: put it in ~/.pgpass (or the file PGPASSFILE names)
                     or in the keyring with the command password
  password ALIAS     keeps the password of server alias ALIAS in the desktop&apos;s keyring,
                     read from the terminal without echo, or as the first line of
                     standard input; never from the command line
  password --forget ALIAS
                     removes the keyring&apos;s passwords of ALIAS
  init               if alias 报表 is not defined: makes %1
                     with the layout table and sample rows (an existing file is never
                     overwritten, only registered) and defines alias 报表 for it; if
                     it names a PostgreSQL database: makes the layout table and sample
                     rows there, unless the table exists (which is left as it is),
                     with the trigger that watch adds
  watch ALIAS [--remove]
                     adds to the layout table on ALIAS&apos;s PostgreSQL server a trigger
                     that tells open windows of every change, whoever makes it (with
                     --remove: takes it away)
  --help             this text
  --version          the version of reportpad this tool belongs to

The configuration is $REPORTPAD_DB_CONFIG if set, else
${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini (now: %2).</source>
        <translation>用法：reportpad-db 命令

命令：
  list               列出配置中的别名及其数据库文件或服务器
  set 别名 路径      使别名指向数据库文件“路径”（转换为绝对路径），
                     必要时将其加入配置
  set 别名 driver=postgresql [host=H] [port=P] [dbname=D] [user=U] [sslmode=M]
      [service=S] [target_session_attrs=T] [schema=N]
                     使别名指向 PostgreSQL 服务器上的数据库，其表在模式 N 中
                     （省略时为 public）；省略的其他设置由客户端库决定
                     （先看其环境变量，再用其默认值）。H 和 P 可以列出
                     主服务器及其备用服务器（host=a,b port=5432,5433）：
                     程序会连接接受写入的那一台。
                     此处不保存密码：请将密码放入 ~/.pgpass（或 PGPASSFILE
                     指定的文件），或用命令 password 存入密钥环
  password 别名      把服务器别名的密码保存到桌面的密钥环中；密码从终端读取
                     且不回显，或读取标准输入的第一行；从不从命令行读取
  password --forget 别名
                     从密钥环中删除该别名的密码
  init               如果别名 报表 尚未定义：创建 %1，
                     其中包含布局表和示例记录（已有的文件不会被覆盖，
                     只会被登记），并为其定义别名 报表；如果它指向
                     PostgreSQL 数据库：在其中创建布局表和示例记录，
                     除非该表已存在（已有的表保持不变），并添加
                     watch 所添加的触发器
  watch 别名 [--remove]
                     为别名所指 PostgreSQL 服务器上的布局表添加触发器，
                     无论谁做的更改，它都会告知打开的窗口
                     （加 --remove：将其移除）
  --help             显示本帮助
  --version          显示本工具所属的 reportpad 版本

配置文件为 $REPORTPAD_DB_CONFIG（如已设置），否则为
${XDG_CONFIG_HOME:-$HOME/.config}/reportpad/databases.ini（当前：%2）。</translation>
    </message>
    <message>
        <source>Removing the trigger on table %1 of alias &apos;%2&apos; that tells open windows of every change.</source>
        <translation>正在移除别名“%2”的表 %1 上把每一次更改告知打开的窗口的触发器。</translation>
    </message>
    <message>
        <source>Adding a trigger to table %1 of alias &apos;%2&apos; that tells open windows of every change, whoever makes it.</source>
        <translation>正在为别名“%2”的表 %1 添加触发器，无论谁做的更改，它都会告知打开的窗口。</translation>
    </message>
    <message>
        <source>Alias &apos;%1&apos; names a database file, whose programs see every change by themselves; nothing was changed.</source>
        <translation>别名“%1”指向数据库文件，使用它的程序会自行看到每一次更改；未做任何更改。</translation>
    </message>
    <message>
        <source>alias &apos;%1&apos; names a database file, which takes no password; only an alias of a PostgreSQL server does</source>
        <translation>别名“%1”指向数据库文件，数据库文件不需要密码；只有 PostgreSQL 服务器的别名需要</translation>
    </message>
    <message>
        <source>Password of user %1 for alias %2 (%3): </source>
        <translation>别名 %2（%3）的用户 %1 的密码：</translation>
    </message>
    <message>
        <source>no password given; nothing was kept</source>
        <translation>没有输入密码；未保存任何内容</translation>
    </message>
    <message>
        <source>The keyring keeps the password of alias &apos;%1&apos; now.</source>
        <translation>密钥环现已保存别名“%1”的密码。</translation>
    </message>
    <message>
        <source>The keyring&apos;s passwords of alias &apos;%1&apos; are removed.</source>
        <translation>已从密钥环中删除别名“%1”的密码。</translation>
    </message>
    <message>
        <source>The keyring holds no password of alias &apos;%1&apos;.</source>
        <translation>密钥环中没有别名“%1”的密码。</translation>
    </message>
</context>
</TS>
